// The procedure catalogue: the entry and its counter on the real database, the list
// window that hands a page to the viewer, and the editor worked by its buttons.
#include "Database.h"
#include "ScriptedDialogs.h"
#include "ScriptedPrompter.h"

#include "base/uShared.h"
#include "records/fProcd.h"
#include "records/fProcs.h"
#include "records/fWebProc.h"
#include "records/uProc.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Fixture for the procedure catalogue. Shared state is reset both before and after each test
// around the database setup.
class Procedures : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Shared().reset();
    }
    void TearDown() override {
        Shared().reset();
        DbTest::TearDown();
    }
    // Inserts procedures 7, 9 and 12. The 'procid' counter row is written only when counter is 0
    // or more, so -1 leaves the table without one. For example, catalogue(41) makes the next new
    // entry 42.
    static void catalogue(int counter) {
        Server().Query(Schema(), "insert into procedures values (7, 'Start', 'Machine start-up', "
                                 "'http://web/procs/startup.html'), (9, 'Film', 'Film splice', "
                                 "'http://web/procs/film.html'), (12, 'Clean', 'Line sanitation', "
                                 "'http://web/procs/clean.html')");
        if (counter >= 0)
            Server().Query(Schema(), QStringLiteral("insert into cntrl values ('procid', %1)").arg(counter));
    }
    // Rows are ordered by procid, so last() is the highest number.
    static QStringList table() {
        return Rows("select procid, shrtname, description, urlpath from procedures order by procid");
    }
    // value(0) returns an empty string when no counter row exists.
    static QString counter() { return Rows("select idlastnmb from cntrl where name='procid'").value(0); }
    // The same template serves both the list window and the editor, and it waits for activation
    // because focus and Enter handling need an active window.
    template <class T> static void show(T& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    // Each field is cleared before typing, so it holds exactly the given text. A blank "" leaves
    // the field empty.
    static void fill(TfrmProcedure& d, const char* name, const char* description, const char* url) {
        for (auto [box, text] :
             {std::pair{d.txtShortName, name}, {d.txtDescription, description}, {d.txtURLPath, url}}) {
            box->clear();
            QTest::keyClicks(box, text);
        }
    }
    ScriptedPrompter prompts;
    ScriptedDialogs dialogs;
};
} // namespace

TEST_F(Procedures, AnEntryLoadsSavesAndDeletes) {
    catalogue(41);
    TProcedure p;
    EXPECT_EQ(p.Id, -1);
    // The entry starts with Id -1. Loading 9 fills all three texts, and loading 8, which is not in
    // the catalogue, fails and puts the entry back to Id -1 with empty texts.
    ASSERT_TRUE(p.Load(9));
    EXPECT_EQ(p.ShortName, "Film");
    EXPECT_EQ(p.Description, "Film splice");
    EXPECT_EQ(p.UrlPath, "http://web/procs/film.html");
    EXPECT_FALSE(p.Load(8));
    EXPECT_EQ(p.Id, -1) << "a number not there clears the entry";
    EXPECT_TRUE(p.ShortName.isEmpty());

    p.ShortName = "Cups";
    // The apostrophe goes through a real save, which must succeed. Only then does the update at
    // 587 change the description.
    p.Description = "Cupping O'Brien's way";
    p.UrlPath = "http://web/procs/cups.html";
    // With the counter at 41, Save(true) takes 42, stores it in the counter, and gives the entry
    // that Id. Save(false) then updates row 42 in place.
    ASSERT_TRUE(p.Save(true));
    EXPECT_EQ(p.Id, 42);
    EXPECT_EQ(counter(), "42");
    p.Description = "Cupping";
    ASSERT_TRUE(p.Save(false));
    EXPECT_EQ(table().last(), "42\tCups\tCupping\thttp://web/procs/cups.html");
    ASSERT_TRUE(p.Delete());
    EXPECT_EQ(table().size(), 3);

    TProcedureList list;
    // The list holds the three catalogue rows in procid order, so id 12 sits at index 2.
    // IndexOfProcedure returns -1 for an id that is not present.
    ASSERT_TRUE(LoadProcedureList(list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].Description, "Line sanitation");
    EXPECT_EQ(IndexOfProcedure(list, 12), 2);
    EXPECT_EQ(IndexOfProcedure(list, 13), -1);
}

TEST_F(Procedures, TwoStationsAddingAtOnceNeverShareANumber) {
    catalogue(41);
    TCbase other(Server().Settings(Schema()));
    ASSERT_TRUE(other.IsConnected());
    QList<int> ids;
    for (int i = 0; i < 6; ++i) {
        // Each station's number is counted and read back on its own connection.
        TCbase* previous = i % 2 ? SetCbase(&other) : nullptr;
        TProcedure p;
        p.ShortName = QStringLiteral("P%1").arg(i);
        p.Description = "d";
        p.UrlPath = "u";
        EXPECT_TRUE(p.Save(true));
        ids << p.Id;
        if (previous) SetCbase(previous);
    }
    // Six saves alternating between two connections give six consecutive numbers with no repeat
    // and no gap, and the counter ends at the last one.
    EXPECT_EQ(ids, (QList<int>{42, 43, 44, 45, 46, 47}));
    EXPECT_EQ(counter(), "47");
}

TEST_F(Procedures, WithoutACounterRowANewEntryIsNumbered0AndTheSecondIsRefused) {
    // With no counter row, the first new entry is numbered 0 and no counter row is created. The
    // second new entry therefore also gets 0, which the server refuses as a duplicate, and the
    // error text says so.
    catalogue(-1);
    TProcedure p;
    p.ShortName = "A";
    p.Description = "B";
    p.UrlPath = "C";
    ASSERT_TRUE(p.Save(true));
    EXPECT_EQ(p.Id, 0);
    EXPECT_EQ(TProcedure::ReadLastId(), -1) << "no counter row is made";
    QString error;
    EXPECT_FALSE(p.Save(true, &error));
    EXPECT_TRUE(error.contains("Duplicate")) << error.toStdString();
}

TEST_F(Procedures, TheListShowsDescriptionsAndViewsTheChosenPage) {
    catalogue(12);
    TfrmProcedures dlg;
    show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Procedures ...");
    ASSERT_EQ(dlg.lbxProcedures->count(), 3);
    EXPECT_EQ(dlg.lbxProcedures->item(0)->text(), "Machine start-up");
    EXPECT_EQ(dlg.lbxProcedures->currentRow(), 0);
    // The list window hides the mouse cursor.
    EXPECT_EQ(dlg.cursor().shape(), Qt::BlankCursor);

    QStringList pages;
    // Every page request is accepted and recorded as "title | address".
    dialogs.AllowAny<TProcedurePageRequest>([&](TProcedurePageRequest& r) {
        pages << r.Title + " | " + r.Address;
        return true;
    });
    // Down moves from row 0 to row 1, Film splice. With the selection then cleared, View keeps
    // that title but sends an empty address.
    QTest::keyClick(dlg.lbxProcedures, Qt::Key_Down);
    dlg.cmdView->click();
    // No line chosen: an empty page, under the title it had.
    dlg.lbxProcedures->clearSelection();
    dlg.cmdView->click();
    EXPECT_EQ(pages, (QStringList{"Film splice | http://web/procs/film.html", "Film splice | "}));
}

TEST_F(Procedures, EnterOnALineViewsItOnceAndEnterInTheEditorMovesOn) {
    catalogue(12);
    {
        TfrmProcedures list;
        show(list);
        dialogs.Expect<TProcedurePageRequest>([](TProcedurePageRequest& r) {
            EXPECT_EQ(r.Title, "Machine start-up");
            return true;
        });
        QTest::keyClick(list.lbxProcedures, Qt::Key_Return);
        dialogs.VerifyAllShown();
        // Exactly one request is seen, so Return on a list line opens the page once and not twice.
        EXPECT_EQ(dialogs.Seen().size(), 1) << "one page for one Enter";
    }
    TfrmProcedure d;
    show(d);
    d.cmdAdd->click();
    QTest::keyClicks(d.txtShortName, "Cups");
    // Return in an editor field moves focus to the next field without saving, so add mode and the
    // typed name both survive.
    QTest::keyClick(d.txtShortName, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.txtDescription);
    QTest::keyClicks(d.txtDescription, "Cupping");
    QTest::keyClick(d.txtDescription, Qt::Key_Return);
    EXPECT_TRUE(d.AddMode()) << "Enter moved on; nothing typed was lost";
    EXPECT_EQ(d.txtShortName->text(), "Cups");
    EXPECT_EQ(QApplication::focusWidget(), d.txtURLPath);
}

TEST_F(Procedures, AnEntryDeletedElsewhereIsNotUpdated) {
    catalogue(12);
    TfrmProcedure d;
    show(d);
    // Entry 7 is the one shown, and it is removed behind the editor's back. The update then finds
    // no row, says so, and sets the status to "Record NOT saved".
    Server().Query(Schema(), "delete from procedures where procid = 7");
    d.txtDescription->setText("Start-up, again");
    prompts.Expect("The procedure was NOT saved: procedure 7 is no longer in the catalogue");
    d.cmdSave->click();
    prompts.VerifyAllShown();
    EXPECT_EQ(d.Status(), "Record NOT saved");
}

TEST_F(Procedures, AnEmptyCatalogueShowsAnEmptyListAndAnEmptyPage) {
    TfrmProcedures dlg;
    show(dlg);
    EXPECT_EQ(dlg.lbxProcedures->count(), 0);
    // With an empty catalogue, the list has no lines and lblMsg stays hidden. View still sends a
    // request, with an empty address.
    EXPECT_FALSE(dlg.lblMsg->isVisible());
    dialogs.Expect<TProcedurePageRequest>([](TProcedurePageRequest& r) {
        EXPECT_TRUE(r.Address.isEmpty());
        return true;
    });
    dlg.cmdView->click();
    dialogs.VerifyAllShown();

    TfrmProcedure editor;
    show(editor);
    // With nothing to show, all fields, Save, Delete and the four move buttons are disabled. Only
    // Add stays available, and the status reads "Ready".
    for (QWidget* w : std::initializer_list<QWidget*>{
             editor.txtShortName, editor.txtDescription, editor.txtURLPath, editor.cmdSave, editor.cmdDelete,
             editor.cmdFirst, editor.cmdPrior, editor.cmdNext, editor.cmdLast})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(editor.cmdAdd->isEnabled());
    EXPECT_EQ(editor.Status(), "Ready");
}

TEST_F(Procedures, TheEditorMovesThroughTheCatalogue) {
    catalogue(12);
    TfrmProcedure d;
    show(d);
    EXPECT_EQ(d.windowTitle(), "Administration - Procedure  ...");
    EXPECT_EQ(d.stxProcID->text(), "7");
    EXPECT_EQ(d.txtShortName->maxLength(), 40) << "bounded by its column";
    const struct {
        // Member pointers let one table drive all four move buttons. Next at the last entry and
        // Prior at the first each stay where they are.
        QPushButton* TfrmProcedure::*button;
        const char* id;
    } steps[] = {
        {&TfrmProcedure::cmdNext, "9"},  {&TfrmProcedure::cmdLast, "12"}, {&TfrmProcedure::cmdNext, "12"},
        {&TfrmProcedure::cmdPrior, "9"}, {&TfrmProcedure::cmdFirst, "7"}, {&TfrmProcedure::cmdPrior, "7"},
    };
    for (const auto& s : steps) {
        (d.*s.button)->click();
        EXPECT_EQ(d.stxProcID->text(), s.id) << (d.*s.button)->text().toStdString();
    }
    EXPECT_EQ(d.txtDescription->text(), "Machine start-up");
    // After moving through the catalogue, the status line is empty.
    EXPECT_TRUE(d.Status().isEmpty());
}

TEST_F(Procedures, TheEditorAddsUpdatesAndDeletes) {
    catalogue(41);
    TfrmProcedure d;
    show(d);

    // Blank fields are each named, in their order, and nothing is saved.
    d.cmdAdd->click();
    // In add mode, the Delete button turns into Cancel and Add is disabled.
    EXPECT_TRUE(d.AddMode());
    EXPECT_EQ(d.cmdDelete->text(), "Cance&l");
    EXPECT_FALSE(d.cmdAdd->isEnabled());
    // Fields holding only spaces count as blank. Each one is named in field order in a single
    // Warning-kind message, and nothing is saved.
    fill(d, " ", "", "  ");
    prompts.Expect("Some errors were found on this Procedure:\r\n\r\n\tName is blank.\r\n\tStreet Number is "
                   "blank.\r\n\tStreet Name is blank.\r\n\r\nPlease correct the situation before saving.");
    d.cmdSave->click();
    prompts.VerifyAllShown();
    EXPECT_EQ(prompts.Seen().back().Kind, TMsgKind::Warning);

    // " Cupping " is saved trimmed, as the table at 773 shows. The counter at 41 gives the new
    // entry 42, which is shown at position 3, the last of four.
    fill(d, "Cups", " Cupping ", "http://web/cups.html");
    d.cmdSave->click();
    EXPECT_EQ(d.Status(), "Record added");
    EXPECT_FALSE(d.AddMode());
    EXPECT_EQ(d.cmdDelete->text(), "&Delete");
    EXPECT_EQ(d.stxProcID->text(), "42") << "the new entry is shown";
    EXPECT_EQ(d.Position(), 3);
    EXPECT_EQ(counter(), "42");

    // A change to the entry shown.
    d.cmdFirst->click();
    d.txtDescription->clear();
    QTest::keyClicks(d.txtDescription, "Start-up of PM 10");
    d.cmdSave->click();
    EXPECT_EQ(d.Status(), "Record updated");
    EXPECT_EQ(d.stxProcID->text(), "7");
    EXPECT_EQ(table(), (QStringList{"7\tStart\tStart-up of PM 10\thttp://web/procs/startup.html",
                                    "9\tFilm\tFilm splice\thttp://web/procs/film.html",
                                    "12\tClean\tLine sanitation\thttp://web/procs/clean.html",
                                    "42\tCups\tCupping\thttp://web/cups.html"}));

    // Delete asks first; No keeps it.
    d.cmdLast->click();
    // Delete asks first. Answering No keeps all four rows, and answering Yes removes entry 42,
    // after which the editor shows entry 7.
    prompts.Expect("Are you sure you would like to delete this procedure?", TMsgResult::No);
    d.cmdDelete->click();
    EXPECT_EQ(table().size(), 4);
    prompts.Expect("Are you sure you would like to delete this procedure?", TMsgResult::Yes);
    d.cmdDelete->click();
    prompts.VerifyAllShown();
    EXPECT_EQ(d.Status(), "Record deleted");
    EXPECT_EQ(d.stxProcID->text(), "7");
    EXPECT_EQ(table().size(), 3);

    // Cancel leaves add mode without a row.
    d.cmdAdd->click();
    fill(d, "X", "Y", "Z");
    // In add mode the Delete button acts as Cancel. It drops the typed entry without writing a
    // row, goes back to entry 7, and moves focus to Close.
    d.cmdDelete->click();
    EXPECT_FALSE(d.AddMode());
    EXPECT_EQ(d.stxProcID->text(), "7");
    EXPECT_EQ(QApplication::focusWidget(), d.cmdClose);
    EXPECT_EQ(table().size(), 3);
}

TEST_F(Procedures, ASaveTheServerRefusesIsSaidAndWhatWasTypedStays) {
    // With the counter at 8, the new entry takes number 9, which catalogue() already used. The
    // server refuses it, and the editor stays in add mode with the typed text intact.
    catalogue(8); // the next number, 9, is taken
    TfrmProcedure d;
    show(d);
    d.cmdAdd->click();
    fill(d, "Cups", "Cupping", "http://web/cups.html");
    prompts.Expect("The procedure was NOT saved: Duplicate entry");
    d.cmdSave->click();
    prompts.VerifyAllShown();
    EXPECT_TRUE(d.AddMode());
    EXPECT_EQ(d.txtDescription->text(), "Cupping");
    EXPECT_EQ(d.Status(), "Record NOT saved");
    EXPECT_EQ(table().size(), 3);
}

TEST_F(Procedures, ViewInTheEditorShowsWhatIsTyped) {
    catalogue(12);
    TfrmProcedure d;
    show(d);
    d.txtURLPath->clear();
    // View takes the address as typed, without the surrounding spaces, before any save. The title
    // is the loaded entry's description.
    QTest::keyClicks(d.txtURLPath, " http://web/new.html ");
    dialogs.Expect<TProcedurePageRequest>([](TProcedurePageRequest& r) {
        EXPECT_EQ(r.Title, "Machine start-up");
        EXPECT_EQ(r.Address, "http://web/new.html");
        return true;
    });
    d.cmdView->click();
    dialogs.VerifyAllShown();
}
