#include "fr_fixture.h"
#include "payment/registrar/fiscal_registrar.h"
#include "platform/devices/fr_result_codes.h"

// A cash receipt through the layer, the serial driver and the wire
// emulator, with a fault of the line at every command of the receipt: the
// receipt is never printed twice and never reported done unless the device
// closed it.
class wire_receipt_faults : public fr_test {
  protected:
    void SetUp() override {
        fr_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        use_registrar(0);
        order_spec o;
        o.paymentid = 1;
        o.totalsum = 350;
        o.sumfromclient = 500;
        order_ = add_order(o);
        add_line(order_, 10, 2, 150, 300);
        add_line(order_, 15, 1, 50, 50);
    }

    // The tape of one receipt without the device's time line.
    static QStringList receipt_lines(const QStringList& tape) { return tape.mid(0, tape.size() - 1); }

    // Pays again (as the cashier would) until the layer answers "ok" or
    // tells of a receipt closed unseen; that answer.
    QString retry_until_settled() {
        QString r;
        for (int i = 0; i < 4; ++i) {
            r = print_fiscal_receipt(order_, QStringLiteral("sale"));
            if (r == QLatin1String("ok") || r.startsWith(QString::number(fr_code::closed_unseen))) break;
        }
        return r;
    }

    int order_ = 0;
};
INSTANTIATE_TEST_SUITE_P(engines, wire_receipt_faults, ::testing::Values("sqlite_wire"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST_P(wire_receipt_faults, a_lost_byte_or_a_nak_at_any_command_is_recovered_without_a_second_print) {
    DrvFR_wire_emulator& dev = *wire_device();
    // A clean receipt first: its commands and its paper.
    int first = dev.frames_received();
    ASSERT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("ok"));
    const int commands = dev.frames_received() - first;
    ASSERT_GE(commands, 10);
    const QStringList clean = receipt_lines(shtrih().tape());
    ASSERT_TRUE(clean.contains(QStringLiteral("ИТОГ =350.00")));

    enum fault { lost_request_byte, lost_answer_byte, nak };
    for (fault f : {lost_request_byte, lost_answer_byte, nak}) {
        for (int k = 0; k < commands; ++k) {
            SCOPED_TRACE(testing::Message() << "fault " << f << " at command " << k);
            shtrih().clear_tape();
            const int receipts = shtrih().receipt_count();
            first = dev.frames_received();
            // Byte 3 is the first byte after the command code: a password
            // byte going out, the result code coming back.
            if (f == lost_request_byte) dev.lose_request_byte(first + k, 3);
            if (f == lost_answer_byte) dev.lose_answer_byte(first + k, 3);
            if (f == nak) dev.nak_frame(first + k);
            EXPECT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("ok"));
            EXPECT_EQ(shtrih().receipt_count(), receipts + 1);
            EXPECT_EQ(receipt_lines(shtrih().tape()), clean);
            EXPECT_FALSE(shtrih().document_is_open());
        }
    }
}

TEST_P(wire_receipt_faults, a_device_that_stops_answering_at_any_command_never_gives_ok_nor_two_receipts) {
    DrvFR_wire_emulator& dev = *wire_device();
    int first = dev.frames_received();
    ASSERT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("ok"));
    const int commands = dev.frames_received() - first;

    for (bool after_running : {false, true}) {
        for (int k = 0; k < commands; ++k) {
            SCOPED_TRACE(testing::Message() << (after_running ? "after" : "before") << " command " << k);
            const int receipts = shtrih().receipt_count();
            first = dev.frames_received();
            dev.fall_silent_at(first + k, after_running);
            const QString r = print_fiscal_receipt(order_, QStringLiteral("sale"));
            // Whatever the device did, the layer never heard it close the receipt.
            EXPECT_NE(r, QStringLiteral("ok"));
            const bool closed_unseen = shtrih().receipt_count() == receipts + 1;
            EXPECT_LE(shtrih().receipt_count(), receipts + 1);

            dev.resume();
            const QString settled = retry_until_settled();
            if (closed_unseen) {
                // The device closed it while its answer was held back: the
                // cashier is told before anything else is printed.
                EXPECT_EQ(settled, QString::number(fr_code::closed_unseen) + QLatin1Char(' ') +
                                       fr_result_description(fr_code::closed_unseen));
            } else {
                EXPECT_EQ(settled, QStringLiteral("ok"));
            }
            EXPECT_EQ(shtrih().receipt_count(), receipts + 1);
            EXPECT_FALSE(shtrih().document_is_open());
        }
    }
}

TEST_P(wire_receipt_faults, paper_out_refuses_the_receipt_and_paper_back_continues_then_cancels) {
    DrvFR_wire_emulator& dev = *wire_device();
    // No paper: the status check's empty line is refused, nothing is printed.
    dev.set_paper(false);
    EXPECT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("107 Нет чековой ленты"));
    EXPECT_TRUE(shtrih().tape().isEmpty());
    dev.set_paper(true);

    // The paper runs out at the close: the receipt is not done, stays open
    // (it cannot be cancelled without paper) and is not counted.
    int first = dev.frames_received();
    ASSERT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("ok"));
    const int close_frame = dev.frames_received() - first - 1;
    const int receipts = shtrih().receipt_count();
    first = dev.frames_received();
    dev.paper_out_at(first + close_frame);
    EXPECT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("107. Нет чековой ленты"));
    EXPECT_EQ(shtrih().receipt_count(), receipts);
    EXPECT_TRUE(shtrih().document_is_open());

    // Paper back: the device waits for ContinuePrint, then the open receipt
    // is cancelled, then the bill prints once.
    dev.set_paper(true);
    EXPECT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("Повторите попытку."));
    EXPECT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("Повторите попытку."));
    EXPECT_FALSE(shtrih().document_is_open());
    EXPECT_EQ(print_fiscal_receipt(order_, QStringLiteral("sale")), QStringLiteral("ok"));
    EXPECT_EQ(shtrih().receipt_count(), receipts + 1);
}
