#include "app/lookupcombo.h"

#include <QSignalBlocker>

#include "inventory/lists.h"

namespace tornavel::app {

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setMaxVisibleItems(16);
  connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index <= 0)
      value_ = "-1";
    else if (static_cast<std::size_t>(index) <= entries_.size())
      value_ = entries_[static_cast<std::size_t>(index - 1)].id;
  });
  sync();
}

void LookupCombo::setEntries(bool listOpen, std::vector<Entry> entries) {
  listOpen_ = listOpen;
  entries_ = listOpen ? std::move(entries) : std::vector<Entry>{};
  sync();
}

void LookupCombo::setValue(const std::string& value) {
  value_ = value;
  sync();
}

void LookupCombo::sync() {
  std::vector<std::string> ids;
  ids.reserve(entries_.size());
  for (const Entry& e : entries_) ids.push_back(e.id);
  value_ = inventory::lookupValue(value_, listOpen_, ids);

  const QSignalBlocker block(this);
  clear();
  addItem(QStringLiteral("< Todos >"));
  int current = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    addItem(entries_[i].display);
    if (current == 0 && entries_[i].id == value_) current = static_cast<int>(i) + 1;
  }
  setCurrentIndex(current);
}

}  // namespace tornavel::app
