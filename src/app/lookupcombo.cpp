#include "app/lookupcombo.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>

#include "app/windowstyle.h"
#include "inventory/lists.h"

namespace tornavel::app {

// The combo's rows, read straight from its entries: "< Todos >", then one row
// per record. A new list reaches the view as one reset, not as an item and a
// signal per row.
class LookupRows : public QAbstractListModel {
 public:
  LookupRows(const std::vector<LookupCombo::Entry>& entries, QObject* parent)
      : QAbstractListModel(parent), entries_(entries) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size()) + 1;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    if (index.row() == 0) return QStringLiteral("< Todos >");
    return entries_[static_cast<std::size_t>(index.row() - 1)].display;
  }
  void change(const std::function<void()>& apply) {
    beginResetModel();
    apply();
    endResetModel();
  }

 private:
  const std::vector<LookupCombo::Entry>& entries_;
};

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent), rows_(new LookupRows(entries_, this)) {
  setEditable(false);
  setMaxVisibleItems(16);
  setModel(rows_);
  setStyle(windowStyle());  // the list drops down under the combo
  connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index <= 0)
      value_ = "-1";
    else if (static_cast<std::size_t>(index) <= entries_.size())
      value_ = entries_[static_cast<std::size_t>(index - 1)].id;
  });
  select();
}

LookupCombo::~LookupCombo() = default;

// The list is made when it is first needed, mostly when it first drops down,
// not with the window, which shows the combos closed: a combo given a style
// or a font passes it on to its list there and then, making the list and
// laying out its rows. Until the list exists, style and font are the combo's
// alone, and the list takes both from the combo as it is made. It drops down
// exactly as wide as the combo, showing up to the visible-items count; a
// longer entry is cut at the edge.
void LookupCombo::changeEvent(QEvent* event) {
  const bool passedOn = event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
  if (passedOn && !findChild<QAbstractItemView*>())
    QWidget::changeEvent(event);
  else
    QComboBox::changeEvent(event);
}

void LookupCombo::showPopup() {
  if (!listReady_) {
    listReady_ = true;
    view()->setTextElideMode(Qt::ElideNone);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  QComboBox::showPopup();
}

void LookupCombo::setEntries(bool listOpen, std::vector<Entry> entries) {
  listOpen_ = listOpen;
  fill(listOpen ? std::move(entries) : std::vector<Entry>{});
  select();
}

void LookupCombo::setValue(const std::string& value) {
  value_ = value;
  select();
}

// The rows change only with the records, and then all at once.
void LookupCombo::fill(std::vector<Entry> entries) {
  const QSignalBlocker block(this);
  rows_->change([&] {
    entries_ = std::move(entries);
    ids_.clear();
    ids_.reserve(entries_.size());
    for (const Entry& e : entries_) ids_.push_back(e.id);
  });
}

void LookupCombo::select() {
  value_ = inventory::lookupValue(value_, listOpen_, ids_);
  int current = 0;
  if (value_ != "-1") {
    const auto it = std::find(ids_.begin(), ids_.end(), value_);
    if (it != ids_.end()) current = static_cast<int>(it - ids_.begin()) + 1;
  }
  const QSignalBlocker block(this);
  setCurrentIndex(current);
}

}  // namespace tornavel::app
