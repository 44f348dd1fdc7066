#pragma once

#include <QSqlDatabase>
#include <QThread>
#include <atomic>

// Prints what other devices queue in r_print_order: every couple of seconds
// it reads the queue on the print connection of its own and prints kitchen
// tickets (status 1), bills (status 2, which also marks the bill printed) and
// refusal tickets (status -1).
class TPrintThread : public QThread {
    Q_OBJECT
  public:
    explicit TPrintThread(int interval_ms = 2000, QObject* parent = nullptr);

    // One pass over the queue: prints the rows and removes those handled. A
    // row whose printing failed stays for the next pass; a row naming an order
    // that is not open in the current shift of this point is dropped unprinted.
    // Throws db_error when the queue cannot be read or emptied.
    static void process_queue(QSqlDatabase connect);

    // Asks the loop to end and waits for it; the UI thread keeps answering
    // the thread's messages meanwhile.
    void stop();

  protected:
    void run() override;

  private:
    int interval_ms_;
};
