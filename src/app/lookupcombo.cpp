#include "app/lookupcombo.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QEvent>
#include <QListView>
#include <QSignalBlocker>

#include "app/windowstyle.h"
#include "inventory/lists.h"
#include "inventory/queue.h"

namespace tornavel::app {

// The combo's rows: "< Todos >", then one row per record. The model owns
// them, so nothing outlives what it shows. A new list reaches the view as
// one reset, not as an item and a signal per row. Texts stay UTF-8 until a
// row is asked for: the list shows sixteen at a time, and turning every name
// into a QString as the list is loaded would cost more than reading it.
class LookupRows : public QAbstractListModel {
 public:
  explicit LookupRows(QObject* parent) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size()) + 1;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    if (index.row() == 0) return QStringLiteral("< Todos >");
    const std::string_view text = entries_.text(static_cast<std::size_t>(index.row() - 1));
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }

  void reset(LookupCombo::Entries entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
  }
  // The id of row `row`, 1 for the first record.
  std::int32_t id(int row) const { return entries_.ids()[static_cast<std::size_t>(row - 1)]; }
  const std::vector<std::int32_t>& ids() const { return entries_.ids(); }

 private:
  LookupCombo::Entries entries_;
};

LookupCombo::Entries::Entries(std::initializer_list<std::pair<std::int32_t, std::string_view>> records) {
  reserve(records.size());
  for (const auto& [id, text] : records) add(id, text);
}

void LookupCombo::Entries::reserve(std::size_t records, std::size_t textBytes) {
  ids_.reserve(records);
  ends_.reserve(records);
  texts_.reserve(textBytes);
}

void LookupCombo::Entries::add(std::int32_t id, std::string_view text) {
  ids_.push_back(id);
  texts_.append(text);
  ends_.push_back(texts_.size());
}

std::string_view LookupCombo::Entries::text(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(texts_).substr(begin, ends_[i] - begin);
}

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent), rows_(new LookupRows(this)) {
  setEditable(false);
  setMaxVisibleItems(16);
  setModel(rows_);
  setStyle(windowStyle());  // the list drops down under the combo
  connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index <= 0)
      value_ = "-1";
    else if (static_cast<std::size_t>(index) <= rows_->ids().size())
      value_ = std::to_string(rows_->id(index));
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

// Every row is one line of the same font: the list takes the first row's
// height for all of them instead of measuring and shaping each entry before
// it can drop down, which with thousands of records kept the operator
// waiting. The width needs no measuring either: the list is as wide as the
// combo.
void LookupCombo::showPopup() {
  if (!listReady_) {
    listReady_ = true;
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
    view()->setTextElideMode(Qt::ElideNone);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt 6.8's Fusion style would scroll a long list with arrows at its ends
    // instead; the operator scrolls it with the bar a list has everywhere else.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  QComboBox::showPopup();
}

// The rows change only with the records, and then all at once.
void LookupCombo::setEntries(bool listOpen, Entries entries) {
  listOpen_ = listOpen;
  {
    const QSignalBlocker block(this);
    rows_->reset(listOpen ? std::move(entries) : Entries{});
  }
  select();
}

void LookupCombo::setValue(const std::string& value) {
  value_ = value;
  select();
}

// The value, not the row shown, decides: a record whose id is -1 shows as
// chosen, but its value "-1" stands for all. While the list is open any
// other value names one of its records; while it is closed none is offered.
std::optional<std::int32_t> LookupCombo::filter() const {
  const auto at = inventory::findId(value_, rows_->ids());
  if (!at) return std::nullopt;
  return inventory::filterOf(rows_->ids()[*at]);
}

void LookupCombo::select() {
  value_ = inventory::lookupValue(value_, listOpen_, rows_->ids());
  int current = 0;
  if (value_ != "-1") {
    if (const auto at = inventory::findId(value_, rows_->ids())) current = static_cast<int>(*at) + 1;
  }
  const QSignalBlocker block(this);
  setCurrentIndex(current);
}

}  // namespace tornavel::app
