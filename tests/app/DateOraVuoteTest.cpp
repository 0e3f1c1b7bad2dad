// A date and time that is not there shows empty, in every Qt date-time
// editor of the program: neither Qt's stand-in 01/01/2000 00:00 nor the last
// date shown stays on screen, and an empty editor reads as NULL.
#include "app/FinestreDimostrative.h"
#include "core/KvaEditData.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "shipping/packing/TFormGestionePacking.h"
#include "shipping/vendita/TFormVenditaDiretta.h"
#include <QDateTimeEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(DataOraVuota, LEditorDiQtMostraVuotoCioCheNonCe) {
    QDateTimeEdit editor;
    editor.setDisplayFormat("dd/MM/yyyy HH:mm");
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.text().trimmed(), "");
    EXPECT_TRUE(KvaEditData::valoreDataOra(&editor).isNull());
    const QDateTime data(QDate(2026, 12, 26), QTime(8, 30));
    KvaEditData::impostaDataOra(&editor, data);
    EXPECT_EQ(editor.text(), "26/12/2026 08:30");
    EXPECT_EQ(KvaEditData::valoreDataOra(&editor).toDateTime(), data);
    KvaEditData::impostaDataOra(&editor, QDateTime());
    EXPECT_EQ(editor.text().trimmed(), "");
    EXPECT_TRUE(KvaEditData::valoreDataOra(&editor).isNull());
    // An editor given a date before it is first shown keeps it.
    QDateTimeEdit scelto(data);
    scelto.setDisplayFormat("dd/MM/yyyy HH:mm");
    scelto.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scelto));
    EXPECT_EQ(scelto.text(), "26/12/2026 08:30");
}

class DateOraVuoteNelleFinestre : public FinestreDimostrative {};

// Before "Nuovo" there is no document, so no date and time.
TEST_F(DateOraVuoteNelleFinestre, PrimaDiNuovoNessunaDataOra) {
    struct Caso { const char* classe; std::function<QDateTimeEdit*(QWidget*)> campo; };
    const Caso casi[] = {
        {"TFormIngressoDDT", [](QWidget* f) { return static_cast<TFormIngressoDDT*>(f)->editDataRicevimento; }},
        {"TFormVenditaDiretta", [](QWidget* f) { return static_cast<TFormVenditaDiretta*>(f)->editDataOraVendita; }},
        {"TFormGestionePacking", [](QWidget* f) { return static_cast<TFormGestionePacking*>(f)->editDataCreazione; }},
    };
    for (const Caso& c : casi) {
        QWidget* f = apri<QWidget>(c.classe);
        ASSERT_TRUE(f) << c.classe;
        QDateTimeEdit* campo = c.campo(f);
        EXPECT_EQ(campo->text().trimmed(), "") << c.classe << " " << campo->text().toStdString();
        EXPECT_TRUE(KvaEditData::valoreDataOra(campo).isNull()) << c.classe;
        f->close();
    }
}
