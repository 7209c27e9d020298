#include "app/lookupcombo.h"

#include <QAbstractItemView>
#include <QProxyStyle>
#include <QSignalBlocker>

#include "inventory/lists.h"

namespace tornavel::app {

namespace {

// Styles that drop a combo down as a menu over it (Fusion among them) widen
// the menu to its longest entry and ignore the visible-items count.
class ListDropDownStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setMaxVisibleItems(16);
  dropDownAsAList();
  connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index <= 0)
      value_ = "-1";
    else if (static_cast<std::size_t>(index) <= entries_.size())
      value_ = entries_[static_cast<std::size_t>(index - 1)].id;
  });
  sync();
}

LookupCombo::~LookupCombo() { setStyle(nullptr); }

// The list drops down under the combo, exactly as wide, showing up to the
// visible-items count; a longer entry is cut at the edge.
void LookupCombo::dropDownAsAList() {
  listStyle_ = std::make_unique<ListDropDownStyle>();
  setStyle(listStyle_.get());
  view()->setTextElideMode(Qt::ElideNone);
  view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
