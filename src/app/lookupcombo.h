#pragma once
// A combo that picks one record of a list by its id, with a first entry
// "< Todos >" standing for the value "-1" (no filter).

#include <QComboBox>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tornavel::app {

class LookupRows;

class LookupCombo : public QComboBox {
  Q_OBJECT

 public:
  struct Entry {
    std::int32_t id = 0;  // the record's id; its decimal text is the value
    std::string display;  // what the operator reads, UTF-8
  };

  explicit LookupCombo(QWidget* parent = nullptr);
  ~LookupCombo() override;

  // Offers the records of a list; an open list with no record offers
  // "< Todos >" alone, and so does a closed one.
  void setEntries(bool listOpen, std::vector<Entry> entries);
  const std::string& value() const { return value_; }
  // The chosen record's id; none while "< Todos >" is chosen.
  std::optional<std::int32_t> filter() const;
  // A value matching no record of an open list becomes "-1".
  void setValue(const std::string& value);

  void showPopup() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void select();

  bool listReady_ = false;
  std::string value_ = "-1";
  bool listOpen_ = false;
  LookupRows* rows_;  // owns the entries; a child, so it goes with the combo
};

}  // namespace tornavel::app
