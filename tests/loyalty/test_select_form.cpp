// The client selection form driven as a cashier would.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "dialogs/gui_style.h"
#include "loyalty/loyalty_forms.h"
#include "loyalty/tfm_select_client.h"
#include "loyalty_fixture.h"
#include "simulator_fixture.h"
#include "sync/tdm_http.h"

namespace {

// The helpers find the form's widgets by object name and read the form's own row list, so the
// tests follow those names and that list rather than any grid layout.
class select_form : public loyalty_db {
  protected:
    QTableWidget* grid(TFM_SELECT_CLIENT& f) {
        return f.findChild<QTableWidget*>(QStringLiteral("grid_clients"));
    }
    QString label(TFM_SELECT_CLIENT& f, const char* name) {
        auto* l = f.findChild<QLabel*>(QLatin1String(name));
        // Returns an empty string both for a missing label and for one hidden inside the form,
        // which is how a hidden summary line is checked. isVisibleTo judges visibility relative to
        // the form itself.
        return l && l->isVisibleTo(&f) ? l->text() : QString();
    }
    // Searches the form's rows(), skipping group rows, and returns -1 when the client is not
    // listed. The index is then clicked as a grid row, so the two are taken to be in the same
    // order.
    int row_of(TFM_SELECT_CLIENT& f, int client_id) {
        for (int i = 0; i < f.rows().size(); ++i)
            if (f.rows()[i].client_id == client_id && f.rows()[i].isgroup == 0) return i;
        return -1;
    }
    void click_row(TFM_SELECT_CLIENT& f, int row) {
        QTableWidget* g = grid(f);
        // visualItemRect is in viewport coordinates, which is why the click goes to the viewport
        // and not to the table widget.
        const QRect r = g->visualItemRect(g->item(row, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_P(select_form, folders_summary_and_choice) {
    TFM_SELECT_CLIENT form;
    form.open_at_top();
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Выбор клиента"));
    ASSERT_EQ(grid(form)->rowCount(), 6);
    EXPECT_TRUE(grid(form)->item(0, 0)->font().bold());  // a folder

    // Into the folder, then the client's summary.
    click_row(form, 0);
    EXPECT_EQ(form.current_folder(), 1);
    ASSERT_EQ(grid(form)->rowCount(), 3);
    click_row(form, row_of(form, 11));
    EXPECT_EQ(label(form, "lbl_phone"), QStringLiteral("Телефон: +7 (912) 345-67-89"));
    EXPECT_EQ(label(form, "lbl_birthday"), QStringLiteral("День рожденья: 14.03.1985"));
    EXPECT_EQ(label(form, "lbl_client_sum"), QStringLiteral("Сумма покупок клиента: 35000"));
    EXPECT_EQ(label(form, "lbl_points"), QStringLiteral("Баллы клиента: 150"));
    EXPECT_EQ(label(form, "lbl_deposit"), QStringLiteral("Депозит клиента: 5000"));
    click_row(form, row_of(form, 13));
    // Client 13 has no points, so the points label is hidden and label() returns an empty string,
    // while the purchase sum still shows.
    EXPECT_EQ(label(form, "lbl_points"), QString());  // hidden without points
    EXPECT_EQ(label(form, "lbl_client_sum"), QStringLiteral("Сумма покупок клиента: 4000"));

    // "Все" leads back to the top.
    click_row(form, 0);
    EXPECT_EQ(form.current_folder(), 0);
    EXPECT_EQ(grid(form)->rowCount(), 6);

    // Search by card, then choose: the cumulative level comes from the summary.
    auto* type = form.findChild<QComboBox*>(QStringLiteral("cmb_search_type"));
    // Index 1 of the search type is the card search. keyClicks types the number one key at a time,
    // and the list is already filtered when typing ends.
    type->setCurrentIndex(1);
    QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("edt_search")), QStringLiteral("100001"));
    ASSERT_EQ(row_of(form, 11), 0);
    ASSERT_EQ(grid(form)->rowCount(), 1);
    EXPECT_EQ(form.client_sum(), 35000);
    // Answering -1 closes the discount chooser without a choice. The client is still accepted,
    // with discount id 0.
    dialogs_.expect_choice(QStringLiteral("Скидка"), -1);  // closed: the client without a discount
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_select")), Qt::LeftButton);
    EXPECT_EQ(dialogs_.choice_rows().last().size(), 2);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.client().client_id, 11);
    EXPECT_EQ(form.discount().discount_id, 0);
}

TEST_P(select_form, search_by_name_and_keyboards) {
    TFM_SELECT_CLIENT form;
    form.open_at_top();
    form.show();
    auto* search = form.findChild<QLineEdit*>(QStringLiteral("edt_search"));
    // The scripted virtual keyboard returns this text, apostrophe included, and the search runs on
    // it once the keyboard closes.
    dialogs_.expect_virtual_keyboard(QStringLiteral("o'bri"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_keyboard")), Qt::LeftButton);
    EXPECT_EQ(search->text(), QStringLiteral("o'bri"));
    ASSERT_EQ(form.rows().size(), 1);
    EXPECT_EQ(form.rows()[0].client_id, 12);

    // Index 2 switches to the phone search, for which the same button opens the plain keypad with
    // the phone prompt.
    form.findChild<QComboBox*>(QStringLiteral("cmb_search_type"))->setCurrentIndex(2);
    dialogs_.expect_keyboard(QStringLiteral("Введите телефон"), QStringLiteral("300-30"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_keyboard")), Qt::LeftButton);
    ASSERT_EQ(form.rows().size(), 1);
    EXPECT_EQ(form.rows()[0].client_id, 17);

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_clear")), Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(form.rows().size(), 6);
    // A folder is not chosen.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_select")), Qt::LeftButton);
    // After the clear the current row is a folder, and the select button does not accept the
    // dialog.
    EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_P(select_form, new_client_is_chosen_at_once) {
    // The new-client form answers through the seam with a client the
    // back office has just registered and the work place stored.
    struct scripted : loyalty_forms {
        int asked_folder = -1;
        // Records the folder it was asked for and answers with id 40. That client's row is stored
        // below before the form opens, so the form can list and choose it.
        bool add_client(int& client_id, int folder) override {
            asked_folder = folder;
            client_id = 40;
            return true;
        }
    } forms;
    add_client(40, 1, 0, QStringLiteral("Новый Клиент"), QString(), QStringLiteral("400400"));
    // Installed before the form is built and reset right after the second click.
    install_loyalty_forms(&forms);
    TFM_SELECT_CLIENT form;
    form.open_at_top();
    form.show();
    click_row(form, 0);  // into folder 1
    // No back office here: the form says so and does not open the new-client form.
    dialogs_.expect(QStringLiteral("Отсутствует интернет подключение!"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_add_client")), Qt::LeftButton);
    EXPECT_EQ(forms.asked_folder, -1);

    // With the back office in reach the new client is listed and chosen.
    simulator sim;
    sim.configure_workplace();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_add_client")), Qt::LeftButton);
    // The seam and the HTTP address are put back right after the click, ahead of the checks, so
    // later tests in the run do not inherit them.
    install_loyalty_forms(nullptr);
    TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
    EXPECT_EQ(forms.asked_folder, 1);  // the folder being shown
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.client().client_id, 40);
    EXPECT_EQ(form.client().client_name, QStringLiteral("Новый Клиент"));
    EXPECT_EQ(form.discount().discount_id, 1);  // the folder's discount
}

// A new client the back office refused: the selection comes back and stays
// open until it is closed.
TEST_P(select_form, refused_new_client_shows_the_selection_again) {
    struct refusing : loyalty_forms {
        bool was_hidden = false;
        // Records whether the selection window was hidden while the new-client form was open, then
        // refuses with id 0.
        bool add_client(int& client_id, int) override {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TFM_SELECT_CLIENT*>(w)) was_hidden = !w->isVisible();
            client_id = 0;
            return false;
        }
    } forms;
    install_loyalty_forms(&forms);
    simulator sim;
    sim.configure_workplace();
    bool visible_after = false;
    // show_select_client gives the test no pointer to its form. So the form is found among the
    // top-level widgets from a zero-delay timer, which first fires inside that call's event loop.
    QTimer::singleShot(0, [&] {
        TFM_SELECT_CLIENT* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFM_SELECT_CLIENT*>(w)) form = f;
        ASSERT_NE(form, nullptr);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btn_add_client")), Qt::LeftButton);
        // This timer runs after the refused add has returned. form is captured by value because
        // the outer lambda's locals are gone by then.
        QTimer::singleShot(0, [&, form] {
            visible_after = form->isVisible();
            // Closing the form ends the selection, so show_select_client returns false.
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btn_close")), Qt::LeftButton);
        });
    });
    client_struct client;
    discount_struct discount;
    EXPECT_FALSE(show_select_client(client, discount));
    install_loyalty_forms(nullptr);
    TDM_HTTP::instance().configure_address(QStringLiteral("kz"), QString());
    EXPECT_TRUE(forms.was_hidden);
    EXPECT_TRUE(visible_after);
}

// The picture of the form for the README, written only when asked:
// QV_SCREENSHOT_DIR=docs/screenshots test_loyalty --gtest_filter='*screenshot*sqlite'
TEST_P(select_form, screenshot) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QV_SCREENSHOT_DIR not set";
    TFM_SELECT_CLIENT form;
    // A fixed font, the program's style sheet and a fixed size keep the picture the same from run
    // to run.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(16);
    form.setFont(font);
    form.setStyleSheet(program_style_sheet());
    form.resize(1024, 700);
    form.open_at_top();
    form.show();
    click_row(form, 0);
    click_row(form, row_of(form, 11));
    QDir().mkpath(dir);
    ASSERT_TRUE(form.grab().save(dir + QStringLiteral("/client_picker.png")));
}

QV_INSTANTIATE_ENGINES(select_form);

}  // namespace
