#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <map>

// One call the program made on an emulated device: a property set (one
// value) or a method call (its arguments).
struct journal_entry {
    enum class kind { set, call };
    kind what = kind::call;
    QString member;
    QVariantList args;

    // "Price=900", "StringForPrinting=\"Чек\"", "sale", "FRunStr(\"a\", 1, 0, 0, 0, 0)".
    QString text() const;
};

// A fault that a test injects into a member of an emulated device.
struct device_fault {
    int code = 0;         // result code the member reports
    QString description;  // its result description
    bool raise = false;   // the call raises device_error(description) instead
    bool once = false;    // the fault disappears after it fired
    int skip = 0;         // calls of the member that pass before the fault fires
};

// What every emulator shares: the ordered call journal, the paper tape, the
// injected faults and the fiscal memory file in the program folder.
class emulator_core {
  public:
    explicit emulator_core(QString memory_file_name);
    virtual ~emulator_core() = default;

    const QList<journal_entry>& journal() const { return journal_; }
    QStringList journal_text() const;
    void clear_journal() { journal_.clear(); }
    // Off: the device's own calls are not journalled (a front end that
    // drives the device keeps the calls of the program elsewhere, and may
    // put them here with append_journal).
    void set_journal_recording(bool on) { recording_ = on; }
    void append_journal(const journal_entry& e) { journal_.append(e); }

    // Everything printed, one line per entry, in the device's own layout.
    const QStringList& tape() const { return tape_; }
    void clear_tape() { tape_.clear(); }

    // Faults by member name (matched without regard to case).
    void inject_fault(const QString& member, const device_fault& fault);
    void clear_faults() { faults_.clear(); }

    // Full path of the file that keeps the fiscal memory across restarts.
    QString memory_path() const;
    // The paper tape as a text file beside it ("<device>_tape.txt"), one
    // printed line per text line, appended as the device prints, so that the
    // receipts of a run can be read without the device.
    QString tape_path() const;

  protected:
    void record_set(const QString& member, const QVariant& value);
    void record_call(const QString& member, const QVariantList& args = {});
    // The fault injected into `member`, if any: raises for a raising fault,
    // else fills code and description and returns true.
    bool take_fault(const QString& member, int& code, QString& description);
    void print(const QString& line);

    QJsonObject load_memory() const;
    void save_memory(const QJsonObject& memory) const;

  private:
    QString memory_file_name_;
    QList<journal_entry> journal_;
    QStringList tape_;
    std::map<QString, device_fault> faults_;
    bool recording_ = true;
};

// What the registrar emulators share besides the journal: the result of the
// last call in the device's own words, and the fiscal memory (shift, counters,
// totals, drawer) kept in the memory file across restarts.
class registrar_emulator : public emulator_core {
  public:
    // The device's own description of a result code.
    using describe_fn = QString (*)(int code);
    // `keeps_shift_opening`: the memory file keeps when the shift opened.
    registrar_emulator(QString memory_file_name, describe_fn describe, bool keeps_shift_opening);

    // Test handles.
    bool shift_open() const { return shift_open_; }
    QDateTime shift_opened_at() const { return shift_opened_at_; }
    int shift_number() const { return shift_number_; }
    int receipt_count() const { return receipt_count_; }
    int z_count() const { return z_count_; }
    double drawer_cash() const { return drawer_cash_; }
    double sales_total() const { return sales_total_; }
    double returns_total() const { return returns_total_; }

  protected:
    // Records a call of `member`; true when an injected fault answered it,
    // the fault's code and description being the result.
    bool answered_by_fault(const char* member, const QVariantList& args = {});
    // The result of a call: `code` and the device's description of it.
    int done() { return fail(0); }
    int fail(int code);

    // The fiscal memory from its file, and back.
    void load();
    void save() const;

    int result_code_ = 0;
    QString result_description_ = QStringLiteral("Ошибок нет");

    // fiscal memory
    bool shift_open_ = false;
    QDateTime shift_opened_at_;
    int shift_number_ = 0;
    int receipt_count_ = 0;
    int z_count_ = 0;
    double drawer_cash_ = 0;
    double sales_total_ = 0;
    double returns_total_ = 0;

  private:
    describe_fn describe_;
    bool keeps_shift_opening_;
};

// A value the program hands to a currency or quantity property: a number, or
// text holding a number ("" or garbage reads as 0 and sets `ok` false).
double variant_amount(const QVariant& v, bool* ok = nullptr);
