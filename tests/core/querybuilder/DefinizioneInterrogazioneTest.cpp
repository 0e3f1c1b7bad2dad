/*
 * Checks how the XML definition of a query is read: root attributes, parameters with their
 * look-ups, supplementary queries and editable tables. Definizione::leggi parses the text and
 * fails at once only on malformed XML. The rest is interpreted when its accessor is called, so a
 * fault in one parameter or table leaves the other parts usable. Most tests run a table of cases
 * through leggi and compare what the accessors return, defaults included.
 */
#include "core/querybuilder/DefinizioneInterrogazione.h"
#include "db/Errors.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace interrogazioni;

namespace {

// Returns the message of the error raised, or a marker when there is none, so that a missing error
// shows up as a plain text mismatch. Only EKvaError is caught: another exception goes on and fails
// the test.
QString messaggioDi(const std::function<void()>& azione) {
    try {
        azione();
    } catch (const EKvaError& e) {
        return e.messaggio();
    }
    return QStringLiteral("<nessun errore>");
}

// Throws instead of asserting because the ASSERT macros of GoogleTest work only in functions that
// return void. The table is returned by value, since the definition and the list it came from end
// with this call.
TabellaModificabile unicaTabella(const QString& xml) {
    const auto tabelle = Definizione::leggi(xml).tabelleModificabili();
    if (tabelle.size() != 1) throw EKvaError(QStringLiteral("attesa una tabella"));
    return tabelle.front();
}

}  // namespace

TEST(DefinizioneInterrogazione, BooleaniTolleranti) {
    struct Caso { const char* testo; bool atteso; };
    // The words true and false count in any case and with spaces around them. A number is true
    // when it is not zero, so "-2" and "0.5" are true and "0.0" is false. Other text, "yes", "si",
    // "nan" and the empty string included, is false and not an error.
    for (auto [testo, atteso] : {Caso{"true", true}, {"TRUE", true}, {"True", true}, {" true ", true},
                                 {"false", false}, {"FaLsE", false}, {"1", true}, {"-2", true},
                                 {"0.5", true}, {"0", false}, {"0.0", false}, {"", false},
                                 {"yes", false}, {"si", false}, {"nan", false}}) {
        EXPECT_EQ(booleanoTollerante(testo), atteso) << testo;
    }
}

TEST(DefinizioneInterrogazione, AttributiDellaRadice) {
    struct Caso {
        const char* xml;
        const char* didascalia;
        bool modificabile;
        const char* apertura;
        const char* templ;
    };
    // The root's name is matched in any case, its attributes are not. IsEditable follows the
    // tolerant boolean, so "si" gives false. OpenMode is returned in capitals, "Ask" as "ASK", and
    // a mode that is not recognised, such as "stampa", comes back empty.
    const Caso casi[] = {
        {"<FORM/>", "", false, "", ""},
        {"<FORM Caption=\"Ordini aperti\" IsEditable=\"TRUE\" OpenMode=\"excel\" ExportTemplate=\"file:///t/a.xlsx\"/>",
         "Ordini aperti", true, "EXCEL", "file:///t/a.xlsx"},
        {"<form IsEditable=\"1\" OpenMode=\"Ask\"/>", "", true, "ASK", ""},
        // Stored texts may keep an encoding declaration; the text is already decoded.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<FORM Caption=\"Qualità\"/>", "Qualità", false, "", ""},
        {"<Form IsEditable=\"si\" OpenMode=\"stampa\" ExportTemplate=\"Listino\"/>", "", false, "", "Listino"},
        // Attribute names are matched exactly: these are not the ones the program reads.
        {"<FORM caption=\"x\" iseditable=\"true\" openmode=\"EDIT\"/>", "", false, "", ""},
        // Another root: a definition with nothing in it, not an error.
        {"<DEFINIZIONE Caption=\"x\" IsEditable=\"true\"/>", "", false, "", ""},
    };
    for (const Caso& c : casi) {
        const Definizione d = Definizione::leggi(c.xml);
        // True for the foreign root as well: this tells whether there was any text, not whether it
        // defined something.
        EXPECT_TRUE(d.presente()) << c.xml;
        EXPECT_EQ(d.didascalia(), c.didascalia) << c.xml;
        EXPECT_EQ(d.modificabile(), c.modificabile) << c.xml;
        EXPECT_EQ(d.modalitaApertura(), c.apertura) << c.xml;
        EXPECT_EQ(d.templateExport(), c.templ) << c.xml;
    }
}

TEST(DefinizioneInterrogazione, TestoVuotoORadiceEstraneaNonDefinisconoNulla) {
    // The last text would define a parameter and a query under a FORM root, and its FontSize would
    // be an error there. Under another root none of it is read, so nothing is found and nothing
    // fails.
    for (const char* xml : {"", "  \n\t", "<ALTRO><p name=\"da\" Caption=\"Dal\" type=\"Date\"/>"
                                          "<SQL><QUERY name=\"righe\">SELECT 1</QUERY></SQL>"
                                          "<EditableTable FontSize=\"x\"/></ALTRO>"}) {
        const Definizione d = Definizione::leggi(xml);
        // Text made only of blanks counts as no definition.
        EXPECT_EQ(d.presente(), !QString(xml).trimmed().isEmpty()) << xml;
        // Asking for an undefined parameter is not an error: the caller gets a text parameter
        // labelled with its own name.
        const DefinizioneParametro p = d.parametro("da");
        EXPECT_EQ(p.didascalia, "da") << xml;
        EXPECT_EQ(p.tipo, TipoParametro::Testo) << xml;
        EXPECT_TRUE(d.supplementari().empty()) << xml;
        EXPECT_TRUE(d.tabelleModificabili().empty()) << xml;
    }
}

TEST(DefinizioneInterrogazione, ParametriPerNomeEsattoLUltimoVince) {
    // A parameter is recognised by its name attribute, whatever the element is called, so
    // "qualsiasi" counts too. It comes after the first "cliente" and therefore prevails.
    const Definizione d = Definizione::leggi(
        "<FORM>"
        "  <param name=\"cliente\" Caption=\"Primo\"/>"
        "  <qualsiasi name=\"cliente\" Caption=\"Cliente\" DefaultValue=\"  SELECT 'C001'  \"/>"
        "  <param name=\"Data\" Caption=\"Maiuscola\" type=\"Date\"/>"
        "</FORM>");
    const DefinizioneParametro cliente = d.parametro("cliente");
    EXPECT_EQ(cliente.nome, "cliente");
    EXPECT_EQ(cliente.didascalia, "Cliente");
    // The spaces around the default query are trimmed.
    EXPECT_EQ(cliente.sqlDefault, "SELECT 'C001'");
    EXPECT_EQ(cliente.lookup.tipo, TipoLookup::Nessuno);

    // No element names "data" exactly: a text parameter labelled with its name.
    const DefinizioneParametro data = d.parametro("data");
    EXPECT_EQ(data.nome, "data");
    EXPECT_EQ(data.didascalia, "data");
    EXPECT_EQ(data.tipo, TipoParametro::Testo);
    EXPECT_TRUE(data.sqlDefault.isEmpty());
}

TEST(DefinizioneInterrogazione, TipiDeiParametri) {
    struct Caso { const char* tipo; TipoParametro atteso; };
    // Unlike the booleans, type names must match exactly: "date" and "BOOLEAN" fall back to text,
    // as does a type that is not known.
    for (auto [tipo, atteso] : {Caso{"Boolean", TipoParametro::Booleano}, {"Date", TipoParametro::Data},
                                {"DateTime", TipoParametro::DataOra}, {"date", TipoParametro::Testo},
                                {"BOOLEAN", TipoParametro::Testo}, {"Integer", TipoParametro::Testo},
                                {"", TipoParametro::Testo}}) {
        const Definizione d = Definizione::leggi(
            QStringLiteral("<FORM><p name=\"x\" Caption=\"X\" type=\"%1\"/></FORM>").arg(tipo));
        EXPECT_EQ(d.parametro("x").tipo, atteso) << tipo;
    }
}

TEST(DefinizioneInterrogazione, CaptionMancanteFermaSoloQuelParametro) {
    Definizione d;
    // An empty Caption is accepted as it is, while a missing one is an error. The error waits for
    // the request of that parameter, so leggi succeeds and "ok" can still be read.
    ASSERT_NO_THROW(d = Definizione::leggi("<FORM>"
                                           "<p name=\"ok\" Caption=\"\"/>"
                                           "<p name=\"senza\" type=\"Date\"/>"
                                           "</FORM>"));
    EXPECT_EQ(d.parametro("ok").didascalia, "");
    EXPECT_EQ(messaggioDi([&] { d.parametro("senza"); }), "Parametro \"senza\": attributo Caption mancante");
}

TEST(DefinizioneInterrogazione, ProprietaLookupDalPrimoFiglio) {
    struct Caso { const char* tipo; TipoLookup atteso; };
    // The look-up type is matched exactly too, so "LOOKUP" gives Nessuno. The other properties are
    // filled in even then, which is why the checks below hold for every case.
    for (auto [tipo, atteso] : {Caso{"lookup", TipoLookup::Lookup}, {"array-lookup", TipoLookup::ArrayLookup},
                                {"LOOKUP", TipoLookup::Nessuno}, {"combo", TipoLookup::Nessuno}}) {
        // Only the first child is used. If the second one were read, the list would become "SELECT
        // 2", and "combo" would turn into a look-up.
        const Definizione d = Definizione::leggi(QStringLiteral(
            "<FORM><p name=\"art\" Caption=\"Articolo\">"
            "  <props type=\"%1\" SQLList=\"SELECT codice, descrizione FROM articoli WHERE x &lt; 3\""
            "         KeyFields=\"codice\" FieldsList=\"codice; descrizione;\" FieldsCaptions=\"Cod;Descr\"/>"
            "  <props type=\"lookup\" SQLList=\"SELECT 2\"/>"
            "</p></FORM>").arg(tipo));
        const ProprietaLookup l = d.parametro("art").lookup;
        EXPECT_EQ(l.tipo, atteso) << tipo;
        EXPECT_EQ(l.sqlLista, "SELECT codice, descrizione FROM articoli WHERE x < 3") << tipo;
        EXPECT_EQ(l.campiChiave, "codice") << tipo;
        // Names are trimmed and the closing semicolon adds no empty entry: "codice; descrizione;"
        // gives two fields. The captions below stay one unsplit string.
        EXPECT_EQ(l.campiLista, QStringList({"codice", "descrizione"})) << tipo;
        EXPECT_EQ(l.didascalieCampi, "Cod;Descr") << tipo;
    }
}

TEST(DefinizioneInterrogazione, QuerySupplementari) {
    // SQL and QUERY are matched in any case, and several SQL blocks add up in document order. The
    // query without a name, the ALTRO element and the whole SQLX block are left out, so three
    // queries remain.
    const Definizione d = Definizione::leggi(
        "<FORM>"
        "  <SQL>"
        "    <QUERY name=\"righe\" DataSource=\"main\">SELECT * FROM righe WHERE id = :id</QUERY>"
        "    <QUERY>SELECT 'senza nome'</QUERY>"
        "    <query name=\"totali\" DataSource=\"altro\"><![CDATA[SELECT a < b]]></query>"
        "  </SQL>"
        "  <sql><Query name=\"note\" DataSource=\"MAIN\">SELECT 3</Query><ALTRO name=\"x\"/></sql>"
        "  <SQLX><QUERY name=\"ignorata\">SELECT 4</QUERY></SQLX>"
        "</FORM>");
    const auto& s = d.supplementari();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].nome, "righe");
    EXPECT_EQ(s[0].sql, "SELECT * FROM righe WHERE id = :id");
    EXPECT_TRUE(s[0].dipendeDaPrincipale);
    EXPECT_EQ(s[1].nome, "totali");
    // The CDATA section lets the query contain a bare "<", which reaches the SQL unchanged.
    EXPECT_EQ(s[1].sql, "SELECT a < b");
    EXPECT_FALSE(s[1].dipendeDaPrincipale);
    EXPECT_EQ(s[2].nome, "note");
    EXPECT_TRUE(s[2].dipendeDaPrincipale);   // DataSource is compared ignoring case
}

TEST(DefinizioneInterrogazione, XmlMalformatoDaRigaEColonna) {
    // Four ways to be malformed: an element left open, an attribute without its closing quote,
    // text that is not XML, and a second root.
    for (const char* xml : {"<FORM Caption=\"x\">\n  <p name=\"a\" Caption=\"A\">\n</FORM>",
                            "<FORM Caption=\"senza chiusura>", "testo qualsiasi", "<FORM/><FORM/>"}) {
        const QString m = messaggioDi([&] { Definizione::leggi(xml); });
        EXPECT_TRUE(m.startsWith("Definizione dei parametri non valida: ")) << m.toStdString();
        // The position must close the message, with both line and column.
        EXPECT_TRUE(QRegularExpression(R"(\(riga \d+, colonna \d+\)$)").match(m).hasMatch()) << m.toStdString();
    }
    const QString m = messaggioDi([] { Definizione::leggi("<FORM>\n  <p name=\"a\">\n</FORM>"); });
    EXPECT_TRUE(m.contains("riga 3")) << m.toStdString();
}

TEST(DefinizioneInterrogazione, EditableTableCompleta) {
    // One table uses nearly every attribute, with some values that cannot be used; the second is
    // empty and shows the defaults. The lower-case "editabletable" is not recognised, so its bad
    // FontSize raises no error.
    const Definizione d = Definizione::leggi(
        "<FORM Caption=\"Listino\" IsEditable=\"true\">"
        " <EditableTable FontSize=\"12\" GridMode=\"False\">"
        "  <SQLUpdate>"
        "   <UPDATE>UPDATE listino SET prezzo = :prezzo WHERE codice = :OLD_codice</UPDATE>"
        "   <INSERT>INSERT INTO listino (codice, prezzo) VALUES (:codice, :prezzo)</INSERT>"
        "   <DELETE>DELETE FROM listino WHERE codice = :OLD_codice</DELETE>"
        "  </SQLUpdate>"
        "  <field name=\"codice\" ReadOnly=\"true\" Width=\"80\" Caption=\"Codice\" BkColor=\"255\"/>"
        "  <field name=\"prezzo\" Format=\"#,##0.00\" Width=\"largo\" BkColor=\"$00FF8000\" Visible=\"0\"/>"
        "  <field name=\"um\" BkColor=\"clWindow\">"
        "   <lookup LookupQuery=\"SELECT um, descrizione, gruppo FROM unita\" lookupField=\"um;descrizione\""
        "           widths=\"40;120\" MasterSource=\"master\" MasterFields=\"gruppo\"/>"
        "  </field>"
        "  <field name=\"azione\" BkColor=\"-16777211\">"
        "   <lookup LookupQuery=\"SELECT 1\" lookupField=\"a;b\" lookupKey=\"b\"/>"
        "   <button OnClick=\"Gestore::ricalcola\" Method=\"m\" DataType=\"string\" DataFieldList=\"codice, prezzo\"/>"
        "  </field>"
        " </EditableTable>"
        " <EditableTable/>"
        " <editabletable FontSize=\"non letto\"/>"
        "</FORM>");
    const auto tabelle = d.tabelleModificabili();
    ASSERT_EQ(tabelle.size(), 2u);
    const TabellaModificabile& t = tabelle[0];
    EXPECT_EQ(t.dimensioneCarattere, 12);
    EXPECT_FALSE(t.modalitaGriglia);
    // Set by the presence of the SQLUpdate block, from which the three statements below are taken.
    EXPECT_TRUE(t.conSqlUpdate);
    EXPECT_EQ(t.sqlUpdate, "UPDATE listino SET prezzo = :prezzo WHERE codice = :OLD_codice");
    EXPECT_EQ(t.sqlInsert, "INSERT INTO listino (codice, prezzo) VALUES (:codice, :prezzo)");
    EXPECT_EQ(t.sqlDelete, "DELETE FROM listino WHERE codice = :OLD_codice");
    ASSERT_EQ(t.campi.size(), 4u);

    const CampoModificabile& codice = t.campi[0];
    EXPECT_EQ(codice.nome, "codice");
    EXPECT_TRUE(codice.solaLettura);
    // The field has no Visible attribute: fields are shown unless it says otherwise, as "0" does
    // for prezzo.
    EXPECT_TRUE(codice.visibile);
    EXPECT_EQ(codice.larghezza, 80);
    EXPECT_EQ(codice.didascalia, "Codice");
    EXPECT_EQ(codice.colore, QColor(255, 0, 0));   // red in the lowest byte
    EXPECT_FALSE(codice.lookup);
    EXPECT_FALSE(codice.pulsante);

    const CampoModificabile& prezzo = t.campi[1];
    EXPECT_FALSE(prezzo.solaLettura);
    EXPECT_FALSE(prezzo.visibile);
    EXPECT_EQ(prezzo.larghezza, 100);              // not a number: as if absent
    EXPECT_EQ(prezzo.formato, "#,##0.00");
    // The dollar sign marks hexadecimal. In $00FF8000 the bytes from the lowest up are red 00,
    // green 80 and blue FF, the reverse of the order QColor takes them in.
    EXPECT_EQ(prezzo.colore, QColor(0, 0x80, 0xFF));

    const CampoModificabile& um = t.campi[2];
    // A colour given by name is not converted: the field is left without one, and no error is
    // raised.
    EXPECT_FALSE(um.colore);
    ASSERT_TRUE(um.lookup);
    EXPECT_EQ(um.lookup->sqlLista, "SELECT um, descrizione, gruppo FROM unita");
    EXPECT_EQ(um.lookup->campiLista, QStringList({"um", "descrizione"}));
    EXPECT_EQ(um.lookup->campoChiave, "um");       // the first shown field stores the code
    EXPECT_EQ(um.lookup->larghezze, QList<int>({40, 120}));
    // The look-up follows the main row because MasterSource is "master"; MasterFields then names
    // the linking fields.
    EXPECT_TRUE(um.lookup->seguePrincipale);
    EXPECT_EQ(um.lookup->campiPrincipale, QStringList({"gruppo"}));

    const CampoModificabile& azione = t.campi[3];
    EXPECT_FALSE(azione.colore);                   // a system colour keeps the window colour
    ASSERT_TRUE(azione.lookup);
    // An explicit lookupKey prevails over the first field of the list, which here would be "a".
    EXPECT_EQ(azione.lookup->campoChiave, "b");
    EXPECT_TRUE(azione.lookup->larghezze.isEmpty());
    EXPECT_FALSE(azione.lookup->seguePrincipale);
    ASSERT_TRUE(azione.pulsante);
    EXPECT_EQ(azione.pulsante->onClick, "Gestore::ricalcola");
    EXPECT_EQ(azione.pulsante->metodo, "m");
    EXPECT_EQ(azione.pulsante->tipoDato, "string");
    // The button's field list is separated by commas, unlike the look-up lists, which use
    // semicolons.
    EXPECT_EQ(azione.pulsante->campiDati, QStringList({"codice", "prezzo"}));

    const TabellaModificabile& vuota = tabelle[1];
    // The defaults of a bare table: no font size, grid mode on, no update statements and no
    // fields.
    EXPECT_FALSE(vuota.dimensioneCarattere);
    EXPECT_TRUE(vuota.modalitaGriglia);
    EXPECT_FALSE(vuota.conSqlUpdate);
    EXPECT_TRUE(vuota.campi.empty());
}

TEST(DefinizioneInterrogazione, EditableTableNonValidaSoloQuandoLetta) {
    struct Caso { const char* tabella; const char* messaggio; };
    // The table's own settings are strict where others are lenient: GridMode "si" is an error
    // although IsEditable takes it as false, and a bad entry in widths is an error although a
    // field's Width falls back to 100. MasterFields is required once MasterSource is given, and a
    // button needs its four attributes, each left out in turn here.
    const Caso casi[] = {
        {"<EditableTable FontSize=\"grande\"/>", "EditableTable: FontSize non valido: \"grande\""},
        {"<EditableTable FontSize=\"\"/>", "EditableTable: FontSize non valido: \"\""},
        {"<EditableTable FontSize=\"10.5\"/>", "EditableTable: FontSize non valido: \"10.5\""},
        {"<EditableTable GridMode=\"si\"/>", "EditableTable: GridMode non valido: \"si\""},
        {"<EditableTable><field Caption=\"x\"/></EditableTable>", "EditableTable: attributo name mancante"},
        {"<EditableTable><field name=\"a\"><lookup lookupField=\"a\"/></field></EditableTable>",
         "EditableTable: attributo LookupQuery mancante"},
        {"<EditableTable><field name=\"a\"><lookup LookupQuery=\"SELECT 1\"/></field></EditableTable>",
         "EditableTable: attributo lookupField mancante"},
        {"<EditableTable><field name=\"a\"><lookup LookupQuery=\"SELECT 1\" lookupField=\"a\""
         " MasterSource=\"master\"/></field></EditableTable>",
         "EditableTable: attributo MasterFields mancante"},
        {"<EditableTable><field name=\"a\"><lookup LookupQuery=\"SELECT 1\" lookupField=\"a\""
         " widths=\"40;largo\"/></field></EditableTable>",
         "EditableTable: widths non valido: \"40;largo\""},
        {"<EditableTable><field name=\"a\"><button Method=\"m\" DataType=\"d\" DataFieldList=\"a\"/>"
         "</field></EditableTable>", "EditableTable: attributo OnClick mancante"},
        {"<EditableTable><field name=\"a\"><button OnClick=\"x::y\" DataType=\"d\" DataFieldList=\"a\"/>"
         "</field></EditableTable>", "EditableTable: attributo Method mancante"},
        {"<EditableTable><field name=\"a\"><button OnClick=\"x::y\" Method=\"m\" DataFieldList=\"a\"/>"
         "</field></EditableTable>", "EditableTable: attributo DataType mancante"},
        {"<EditableTable><field name=\"a\"><button OnClick=\"x::y\" Method=\"m\" DataType=\"d\"/>"
         "</field></EditableTable>", "EditableTable: attributo DataFieldList mancante"},
    };
    for (const Caso& c : casi) {
        const QString xml = QStringLiteral("<FORM IsEditable=\"true\"><p name=\"a\" Caption=\"A\"/>%1</FORM>")
                                .arg(c.tabella);
        Definizione d;
        ASSERT_NO_THROW(d = Definizione::leggi(xml)) << c.tabella;   // a plain run is not stopped
        EXPECT_EQ(d.parametro("a").didascalia, "A");
        // The same definition that was just read without error fails here, when its tables are
        // asked for.
        EXPECT_EQ(messaggioDi([&] { d.tabelleModificabili(); }), c.messaggio) << c.tabella;
    }
}

TEST(DefinizioneInterrogazione, EditableTableNumeriEBooleaniAccettati) {
    struct Caso { const char* attributi; std::optional<int> carattere; bool griglia; };
    // Spaces around a number are ignored and "$0A" is hexadecimal for 10. GridMode takes true and
    // false in any case as well as "0", and a missing FontSize stays without a value instead of
    // becoming 0.
    for (auto [attributi, carattere, griglia] :
         {Caso{"FontSize=\" 9 \" GridMode=\"TRUE\"", 9, true}, {"FontSize=\"$0A\" GridMode=\"0\"", 10, false},
          {"GridMode=\"false\"", std::nullopt, false}}) {
        const TabellaModificabile t = unicaTabella(QStringLiteral("<FORM><EditableTable %1/></FORM>").arg(attributi));
        EXPECT_EQ(t.dimensioneCarattere, carattere) << attributi;
        EXPECT_EQ(t.modalitaGriglia, griglia) << attributi;
    }
}
