#pragma once
// A combo that picks one record of a list by its id, with a first entry
// "< Todos >" standing for the value "-1" (no filter).

#include <QComboBox>
#include <string>
#include <vector>

namespace tornavel::app {

class LookupRows;

class LookupCombo : public QComboBox {
  Q_OBJECT

 public:
  struct Entry {
    std::string id;       // decimal text of the record's id
    QString display;      // what the operator reads
  };

  explicit LookupCombo(QWidget* parent = nullptr);
  ~LookupCombo() override;

  // Offers the records of a list; an open list with no record offers
  // "< Todos >" alone, and so does a closed one.
  void setEntries(bool listOpen, std::vector<Entry> entries);
  const std::string& value() const { return value_; }
  // A value matching no record of an open list becomes "-1".
  void setValue(const std::string& value);

  void showPopup() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void fill(std::vector<Entry> entries);
  void select();

  bool listReady_ = false;
  std::string value_ = "-1";
  bool listOpen_ = false;
  std::vector<Entry> entries_;
  std::vector<std::string> ids_;  // the entries' ids, for the value rule
  LookupRows* rows_;              // shows entries_
};

}  // namespace tornavel::app
