/*
 * Checks the payload that carries records in a QMimeData: filled by hand or taken from a row set,
 * encoded, then decoded with its value types intact. Unusable input gives an empty result, not an
 * exception, so the tests assert on the result before they look inside it.
 */
#include "core/grid/MimeRegistro.h"
#include "RigheProva.h"
#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

using prova::dec;

TEST(MimeRegistro, IlPayloadTornaConITipi) {
    PayloadRegistro p;
    p.registro = "RegistroArticoli";
    p.campiChiave = {"codice_articolo", "revisione"};
    RigaRegistro r;
    r.chiave = {QString("ART-1"), 3};
    // JSON alone would blur these types: the decimal must keep its trailing zeros, the date must
    // not become text, and 1 << 40 (1099511627776) does not fit in 32 bits.
    r.valori = {{"codice_articolo", QString("ART-1")}, {"revisione", 3}, {"prezzo", dec("12.3400")},
                {"data", QDate(2024, 3, 1)}, {"obsoleto", false}, {"note", QVariant()},
                {"descrizione", QString::fromUtf8("Vite \"M6\"; ø 6 — àèì")}, {"grande", qlonglong(1) << 40},
                {"peso", 0.1}};
    p.righe << r << RigaRegistro{{QString("ART-2"), 0}, {}};

    const auto tornato = mimeRegistro::decodifica(mimeRegistro::codifica(p));
    ASSERT_TRUE(tornato);
    EXPECT_EQ(tornato->registro, p.registro);
    EXPECT_EQ(tornato->campiChiave, p.campiChiave);
    ASSERT_EQ(tornato->righe.size(), 2);
    EXPECT_EQ(tornato->chiave(0).toString(), "ART-1");
    EXPECT_EQ(tornato->righe[0].chiave[1].toInt(), 3);
    EXPECT_EQ(tornato->chiave(1).toString(), "ART-2");
    // The field was stored as "prezzo": names are looked up ignoring case.
    const auto prezzo = tornato->valore(0, "PREZZO");
    ASSERT_EQ(prezzo.metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(prezzo.value<Decimal>().toString(), "12.3400");
    EXPECT_EQ(tornato->valore(0, "data").toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(tornato->valore(0, "obsoleto").metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(tornato->valore(0, "note").isNull());
    EXPECT_EQ(tornato->valore(0, "descrizione").toString(), r.valori["descrizione"].toString());
    EXPECT_EQ(tornato->valore(0, "grande").toLongLong(), qlonglong(1) << 40);
    EXPECT_EQ(tornato->valore(0, "peso").toDouble(), 0.1);
    EXPECT_FALSE(tornato->valore(0, "assente").isValid());
}

TEST(MimeRegistro, DatiCheNonSonoUnPayload) {
    // Each text fails at a different point: empty, not JSON, an array instead of an object, no
    // "registro", and a decimal that is not a number. One bad key value rejects the whole payload.
    for (const char* dati : {"", "non json", "[1,2]", "{\"righe\":[]}",
                             "{\"registro\":\"R\",\"righe\":[{\"chiave\":[{\"t\":\"decimal\",\"v\":\"x\"}]}]}"})
        EXPECT_FALSE(mimeRegistro::decodifica(dati)) << dati;
}

TEST(MimeRegistro, MimeDataEdaRowSet) {
    const RowSet rs = prova::righeOrdine();
    // The rows follow the order of the indexes, so R3 comes before R1; 99 is beyond the four rows
    // and is skipped.
    const PayloadRegistro p = mimeRegistro::daRowSet("RegistroRighe", rs, {"codice"}, {2, 0, 99});
    ASSERT_EQ(p.righe.size(), 2);
    EXPECT_EQ(p.chiave(0).toString(), "R3");
    EXPECT_EQ(p.valore(0, "importo").value<Decimal>().toString(), "1234.505");
    EXPECT_EQ(p.chiave(1).toString(), "R1");

    std::unique_ptr<QMimeData> mime(mimeRegistro::creaMimeData(p));
    EXPECT_TRUE(mime->hasFormat("application/x-kanvatra-registro"));
    const auto letto = mimeRegistro::leggi(mime.get());
    ASSERT_TRUE(letto);
    EXPECT_EQ(letto->registro, "RegistroRighe");
    EXPECT_EQ(letto->righe.size(), 2);

    QMimeData testo;
    testo.setText("R1");
    EXPECT_FALSE(mimeRegistro::leggi(&testo));
    EXPECT_FALSE(mimeRegistro::leggi(nullptr));
}
