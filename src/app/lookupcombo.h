#pragma once
// A combo that picks one record of a list by its id, with a first entry
// "< Todos >" standing for the value "-1" (no filter).

#include <QComboBox>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tornavel::app {

class LookupRows;

class LookupCombo : public QComboBox {
  Q_OBJECT

 public:
  // The records a combo offers, in order: each one's id, whose decimal text
  // is the value, and what the operator reads (UTF-8). The texts share one
  // buffer: a list of thousands costs no allocation per record.
  class Entries {
   public:
    Entries() = default;
    Entries(std::initializer_list<std::pair<std::int32_t, std::string_view>> records);
    // Room for `records` records whose texts take `textBytes` in all.
    void reserve(std::size_t records, std::size_t textBytes = 0);
    void add(std::int32_t id, std::string_view text);
    std::size_t size() const { return ids_.size(); }
    const std::vector<std::int32_t>& ids() const { return ids_; }
    std::string_view text(std::size_t i) const;

   private:
    std::vector<std::int32_t> ids_;
    std::vector<std::size_t> ends_;  // where each record's text ends in texts_
    std::string texts_;
  };

  explicit LookupCombo(QWidget* parent = nullptr);
  ~LookupCombo() override;

  // Offers the records of a list; an open list with no record offers
  // "< Todos >" alone, and so does a closed one.
  void setEntries(bool listOpen, Entries entries);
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
