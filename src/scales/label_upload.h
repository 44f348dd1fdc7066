#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class DrvLP;

// Loading the goods that carry a PLU code into label scales: Shtrih-Print
// scales on the network through their driver, Massa-K scales through their
// loading tool and a CSV file.

// One row of the goods to load.
struct scale_item {
    QVariant plu;   // the PLU table's id; null when the item has no row there
    QVariant plu2;  // the item's own PLU
    QString id;     // the item's external code
    QString name;
    double price = 0;
    // Shtrih-Print: 0 weighed, 1 piece (the driver's goods type).
    // Massa-K: the item's own flag, 1 weighed, 0 piece.
    int weight = 0;
    QString descr;
};

// The PLU code of a row by the choice of the screen (0 plu, 1 plu2): its
// text, empty when the chosen column is empty.
QString chosen_plu(const scale_item& item, int which_plu);

// The goods of each screen, ordered by name (an item with several PLU rows
// once per row).
QList<scale_item> shtrih_print_items(QSqlDatabase db, bool weighed_only);
QList<scale_item> massa_k_items(QSqlDatabase db);

// The stored PLU choice of a screen ("shtrih_print_which_plu",
// "massa_print_which_plu"): 0 unless the stored text is 1.
int which_plu_setting(const char* name);

// The link of the Shtrih-Print screen: its driver object, its log lines and
// the fields it reads as integers each time.
class shtrih_print_link {
  public:
    shtrih_print_link();
    ~shtrih_print_link();

    // Creates a new driver object (replacing the previous one) and connects it
    // to `host`. True when the scales accepted; the log says which.
    bool connect_to_slim(const QString& host, const QString& remote_port, const QString& local_port,
                         const QString& TimeOut);
    // Every listed scales marked for loading gets every item, once.
    void upload(QSqlDatabase db, const QList<scale_item>& items, int which_plu, const QString& password);
    // Empties the goods base of the scales of the last connection. False (and
    // a message) before any connection.
    bool clear_scales(const QString& password);

    QString remote_port = QStringLiteral("1111");
    QString local_port = QStringLiteral("2000");
    QString timeout = QStringLiteral("500");

    const QStringList& log() const { return log_; }

  private:
    std::unique_ptr<DrvLP> driver_;
    QStringList log_;
};

// The default password of the scales' access ("Пароль" field).
inline constexpr const char* kLabelScalesPassword = "30";

// The Massa-K data file's name, in the program folder.
inline constexpr const char* kMassaKFile = "MASSA_K_DATA_FILE.CSV";
// Its lines (header first) for the items.
QStringList massa_k_lines(const QList<scale_item>& items, int which_plu);
// The lines as the loading tool reads them: Windows-1251, each ended by CR LF
// (a character outside the code page becomes "?").
QByteArray massa_k_bytes(const QStringList& lines);
// Writes the file into the program folder, replacing it whole; its full path,
// or "" when it could not be written (the reason in the diagnostic log).
QString write_massa_k_file(const QStringList& lines);
// Starts the loading tool (the setting "massa_k_tool", or the program
// folder's "ScalesCommunications") in the program folder with `args`.
bool start_massa_k_tool(const QStringList& args);

// Windows-1251 text of `text`, "?" for what it cannot hold.
QByteArray to_cp1251(const QString& text);

// The item list as a spreadsheet "<program folder>/PLU_CODES.xlsx"; "" when
// it could not be written, else its path.
QString export_plu_codes(const QStringList& headers, const QList<QStringList>& rows);
