/*
 * Runs the dialog that edits a report's template as XML text beside a preview, together with the
 * text rules it needs: ready-made pieces, free names and the line number inside an error message.
 * Edits stay in the editor while the window is open; previews and the load check before saving
 * work on copies of the report. Typing restarts a one-shot timer, whose timeout loads the text
 * into a fresh copy, prepares it and hands it to the page view. The view keeps a bare pointer to
 * that copy, so the order in which copies are shown, replaced and destroyed matters throughout.
 */
#include "core/report/TFormDesignerReport.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/report/KvaReport.h"
#include "core/report/TFormAnteprimaReport.h"
#include "db/Errors.h"
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace progettazioneReport {

namespace {

// The text of each piece: "{banda}" and "{oggetto}" take free names, lines
// after the first are indented by the caller's indentation.
struct Modello {
    // Compared exactly, case included, by modelloDi; it has to equal a key listed in frammenti(),
    // or that menu entry inserts nothing.
    const char* chiave;
    // Null for an object, which tells testoFrammento that there is no "{banda}" to replace.
    const char* prefissoBanda;
    const char* prefissoOggetto;
    // No newline at the end, so after an insertion the cursor stands right behind the closing tag.
    const char* testo;
};

// Quotes inside an attribute value are written as &quot; (see the group conditions), while element
// content takes them plain. In the rows for bands the two prefixes differ, which keeps the band's
// and the object's new names from colliding. Rows may share a prefix: both group headers count on
// the same "Gruppo" series.
const Modello modelli[] = {
    {"title", "Titolo", "Testo",
     "<band type=\"title\" name=\"{banda}\" height=\"12\">\n"
     "  <text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"190\" h=\"8\" size=\"14\" bold=\"1\">Titolo</text>\n"
     "</band>"},
    {"pageHeader", "Intestazione", "Testo",
     "<band type=\"pageHeader\" name=\"{banda}\" height=\"8\">\n"
     "  <text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"190\" h=\"6\" bold=\"1\">Intestazione</text>\n"
     "  <line x1=\"0\" y1=\"7\" x2=\"190\" y2=\"7\" width=\"0.2\"/>\n"
     "</band>"},
    {"groupHeader", "Gruppo", "Testo",
     "<band type=\"groupHeader\" name=\"{banda}\" height=\"6\" condition=\"[frxDBDati.&quot;campo&quot;]\">\n"
     "  <text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"190\" h=\"5\" bold=\"1\">[frxDBDati.\"campo\"]</text>\n"
     "</band>"},
    {"groupHeaderNewPage", "Gruppo", "Testo",
     "<band type=\"groupHeader\" name=\"{banda}\" height=\"6\" condition=\"[frxDBDati.&quot;campo&quot;]\" "
     "newPage=\"1\" resetPageNumber=\"1\" repeatOnNewPage=\"1\">\n"
     "  <text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"190\" h=\"5\" bold=\"1\">[frxDBDati.\"campo\"]</text>\n"
     "</band>"},
    {"masterData", "Master", "Testo",
     "<band type=\"masterData\" name=\"{banda}\" height=\"5\" dataset=\"frxDBDati\">\n"
     "  <text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"60\" h=\"5\">[frxDBDati.\"campo\"]</text>\n"
     "</band>"},
    {"masterColumns", "Master", "Testo",
     "<band type=\"masterData\" name=\"{banda}\" height=\"5\" dataset=\"frxDBDati\" columns=\"2\" columnGap=\"5\">\n"
     "  <text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"60\" h=\"5\">[frxDBDati.\"campo\"]</text>\n"
     "</band>"},
    {"detailData", "Dettaglio", "Testo",
     "<band type=\"detailData\" name=\"{banda}\" height=\"5\" dataset=\"frxDBDettaglio\" masterField=\"id\" "
     "detailField=\"id\">\n"
     "  <text name=\"{oggetto}\" x=\"10\" y=\"0\" w=\"60\" h=\"5\">[frxDBDettaglio.\"campo\"]</text>\n"
     "</band>"},
    {"footer", "PiedeDati", "Testo",
     "<band type=\"footer\" name=\"{banda}\" height=\"6\">\n"
     "  <text name=\"{oggetto}\" x=\"120\" y=\"0\" w=\"70\" h=\"5\" align=\"right\" format=\"#,##0.00\">"
     "Totale [SUM([frxDBDati.\"importo\"])]</text>\n"
     "</band>"},
    {"groupFooter", "PiedeGruppo", "Testo",
     "<band type=\"groupFooter\" name=\"{banda}\" height=\"6\">\n"
     "  <text name=\"{oggetto}\" x=\"120\" y=\"0\" w=\"70\" h=\"5\" align=\"right\" format=\"#,##0.00\">"
     "Totale [SUM([frxDBDati.\"importo\"])]</text>\n"
     "</band>"},
    {"pageFooter", "Piede", "Testo",
     "<band type=\"pageFooter\" name=\"{banda}\" height=\"6\">\n"
     "  <text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"190\" h=\"5\" align=\"right\">"
     "Pagina [PAGE] di [TOTALPAGES]</text>\n"
     "</band>"},
    {"summary", "Riepilogo", "Testo",
     "<band type=\"summary\" name=\"{banda}\" height=\"10\">\n"
     "  <text name=\"{oggetto}\" x=\"120\" y=\"0\" w=\"70\" h=\"5\" align=\"right\" format=\"currency\">"
     "Totale [SUM([frxDBDati.\"importo\"])]</text>\n"
     "</band>"},
    {"text", nullptr, "Testo", "<text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"50\" h=\"5\">Testo</text>"},
    {"textStretch", nullptr, "Testo",
     "<text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"90\" h=\"5\" stretch=\"1\">[frxDBDati.\"campo\"]</text>"},
    {"textHtml", nullptr, "Testo",
     "<text name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"190\" h=\"5\" stretch=\"1\" html=\"1\">[frxDBDati.\"campo\"]</text>"},
    {"line", nullptr, "Linea", "<line name=\"{oggetto}\" x1=\"0\" y1=\"0\" x2=\"190\" y2=\"0\" width=\"0.2\"/>"},
    {"rect", nullptr, "Rettangolo",
     "<rect name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"50\" h=\"10\" width=\"0.2\"/>"},
    {"picture", nullptr, "Immagine",
     "<picture name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"30\" h=\"20\" file=\"\" keepAspect=\"1\"/>"},
    {"barcode", nullptr, "CodiceBarre",
     "<barcode name=\"{oggetto}\" x=\"0\" y=\"0\" w=\"50\" h=\"15\" symbology=\"code128\" "
     "showText=\"1\">123456789012</barcode>"},
};

// The pointer refers to the static table, so it stays valid and must not be deleted.
const Modello* modelloDi(const QString& chiave) {
    for (const Modello& m : modelli)
        if (chiave == QLatin1String(m.chiave)) return &m;
    // An unknown key ends as an empty text in testoFrammento, which inserisciFrammento takes as
    // nothing to insert.
    return nullptr;
}

}  // namespace

// Bands have to come before objects: creaMenu opens the "Oggetti" section once, at the first entry
// that is not a band. Keys must not be empty either, as the menu capitalises their first
// character.
const QList<Frammento>& frammenti() {
    static const QList<Frammento> elenco{
        {QStringLiteral("title"), QStringLiteral("Titolo"), true},
        {QStringLiteral("pageHeader"), QStringLiteral("Intestazione pagina"), true},
        {QStringLiteral("groupHeader"), QStringLiteral("Intestazione gruppo"), true},
        {QStringLiteral("groupHeaderNewPage"), QStringLiteral("Gruppo su nuova pagina"), true},
        {QStringLiteral("masterData"), QStringLiteral("Dati master"), true},
        {QStringLiteral("masterColumns"), QStringLiteral("Dati in colonne"), true},
        {QStringLiteral("detailData"), QStringLiteral("Dati dettaglio"), true},
        {QStringLiteral("footer"), QStringLiteral("Piede dati"), true},
        {QStringLiteral("groupFooter"), QStringLiteral("Piede gruppo"), true},
        {QStringLiteral("pageFooter"), QStringLiteral("Piede pagina"), true},
        {QStringLiteral("summary"), QStringLiteral("Riepilogo"), true},
        {QStringLiteral("text"), QStringLiteral("Testo"), false},
        {QStringLiteral("textStretch"), QStringLiteral("Testo che cresce"), false},
        {QStringLiteral("textHtml"), QStringLiteral("Testo formattato (HTML)"), false},
        {QStringLiteral("line"), QStringLiteral("Linea"), false},
        {QStringLiteral("rect"), QStringLiteral("Rettangolo"), false},
        {QStringLiteral("picture"), QStringLiteral("Immagine"), false},
        {QStringLiteral("barcode"), QStringLiteral("Codice a barre"), false},
    };
    return elenco;
}

// Searches the raw text instead of parsing it, so it also works while the XML is half typed; names
// inside comments count as taken too.
QString nomeLibero(const QString& testo, const QString& prefisso) {
    // The word boundary keeps a longer attribute such as filename="..." from matching; spaces
    // around the equals sign are accepted.
    static const QRegularExpression nomi(QStringLiteral("\\bname\\s*=\\s*\"([^\"]*)\""));
    QSet<QString> usati;
    for (auto it = nomi.globalMatch(testo); it.hasNext();) usati.insert(it.next().captured(1));
    // Gaps are reused: with "Testo1" and "Testo3" in the text, the prefix "Testo" gives "Testo2".
    // The set is finite, so the search ends.
    int n = 1;
    while (usati.contains(prefisso + QString::number(n))) ++n;
    return prefisso + QString::number(n);
}

QString testoFrammento(const QString& chiave, const QString& testo, const QString& rientro) {
    const Modello* m = modelloDi(chiave);
    if (!m) return {};
    QString risultato = QString::fromUtf8(m->testo);
    // Both names are looked up in the caller's template, not in the piece being built, whose
    // placeholders are not yet names.
    if (m->prefissoBanda)
        risultato.replace(QStringLiteral("{banda}"), nomeLibero(testo, QString::fromUtf8(m->prefissoBanda)));
    risultato.replace(QStringLiteral("{oggetto}"), nomeLibero(testo, QString::fromUtf8(m->prefissoOggetto)));
    // The first line gets no indentation because it lands at the cursor, which is already placed.
    // With four spaces in `rientro`, an inner line that has two of its own starts with six.
    risultato.replace(QStringLiteral("\n"), QStringLiteral("\n") + rientro);
    return risultato;
}

QString modelloIniziale() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<report version=\"1\">\n"
        "  <page name=\"Pagina1\" size=\"A4\" orientation=\"portrait\"\n"
        "        marginLeft=\"10\" marginTop=\"10\" marginRight=\"10\" marginBottom=\"10\">\n"
        "  </page>\n"
        "</report>\n");
}

// Emptiness is judged by comparing the saved text with that of a newly built report. The starter
// text then becomes the reference for Modificato, so closing with it untouched does not count as a
// change.
QString testoIniziale(const KvaReport& report) {
    const QString testo = report.SalvaInTesto();
    return testo == KvaReport().SalvaInTesto() ? modelloIniziale() : testo;
}

// The last match wins: "(riga 3) ... (riga 12)" gives 12. A number too large for an int converts
// to 0, which callers treat as no line.
int rigaErrore(const QString& messaggio) {
    static const QRegularExpression riga(QStringLiteral("\\(riga (\\d+)\\)"));
    int trovata = 0;
    for (auto it = riga.globalMatch(messaggio); it.hasNext();) trovata = it.next().captured(1).toInt();
    return trovata;
}

}  // namespace progettazioneReport

namespace {

// Colours of the template text: tags, attribute names and values, comments,
// entities and the [expressions] of the content. A tag or comment may run
// over several lines; the block state carries it to the next one.
class ColoriXml : public QSyntaxHighlighter {
public:
    // The document becomes the parent and deletes the highlighter, hence the plain `new` in the
    // window's constructor.
    explicit ColoriXml(QTextDocument* documento) : QSyntaxHighlighter(documento) {
        tag_.setForeground(QColor(0, 0, 160));
        tag_.setFontWeight(QFont::Bold);
        attributo_.setForeground(QColor(160, 0, 0));
        valore_.setForeground(QColor(0, 120, 0));
        commento_.setForeground(Qt::gray);
        commento_.setFontItalic(true);
        entita_.setForeground(QColor(140, 0, 140));
        espressione_.setForeground(QColor(0, 110, 140));
        espressione_.setBackground(QColor(235, 245, 250));
    }

protected:
    // Contenuto must stay 0, because highlightBlock maps Qt's "no state yet" (-1) to 0.
    enum Stato { Contenuto = 0, Commento = 1, Tag = 2 };

    // Each handler colours one token from `i` and returns a position beyond it, which is what ends
    // the loop; a new handler must also advance by at least one character. An empty line skips the
    // loop and passes its state on, so a comment continues across blank lines.
    void highlightBlock(const QString& riga) override {
        int stato = std::max(previousBlockState(), 0);
        qsizetype i = 0;
        while (i < riga.size()) {
            if (stato == Commento)
                i = commento(riga, i, stato);
            else if (stato == Tag)
                i = dentroTag(riga, i, stato);
            else
                i = contenuto(riga, i, stato);
        }
        // When this value differs from the one stored before, Qt highlights the next block again,
        // so opening a comment recolours the lines below it.
        setCurrentBlockState(stato);
    }

private:
    // Colours the half-open range from `da` to `a` and returns `a`, so that handlers can return
    // the next position in the same statement.
    qsizetype colora(qsizetype da, qsizetype a, const QTextCharFormat& formato) {
        setFormat(int(da), int(a - da), formato);
        return a;
    }

    // The opening "<!--" has already been consumed by contenuto, so its dashes cannot be taken for
    // part of the closing mark. Without a closing mark the state stays Commento and the next line
    // goes on from there.
    qsizetype commento(const QString& riga, qsizetype i, int& stato) {
        const qsizetype fine = riga.indexOf(QLatin1String("-->"), i);
        if (fine < 0) return colora(i, riga.size(), commento_);
        stato = Contenuto;
        return colora(i, fine + 3, commento_);
    }

    qsizetype dentroTag(const QString& riga, qsizetype i, int& stato) {
        const QChar c = riga[i];
        // A slash or question mark closes the tag only when ">" follows at once; mid() past the
        // end gives an empty string, so a slash ending the line is harmless here.
        if (c == '>' || ((c == '/' || c == '?') && riga.mid(i + 1, 1) == QLatin1String(">"))) {
            stato = Contenuto;
            return colora(i, c == '>' ? i + 1 : i + 2, tag_);
        }
        if (c == '"' || c == '\'') {
            // The whole value is one token, so a ">" between quotes does not end the tag. A quote
            // left open colours the rest of its line; the state remains Tag, and the next line
            // starts as tag text, not as value.
            const qsizetype fine = riga.indexOf(c, i + 1);
            return colora(i, fine < 0 ? riga.size() : fine + 1, valore_);
        }
        if (c.isLetter() || c == '_' || c == ':') {
            qsizetype fine = i;
            while (fine < riga.size() && (riga[fine].isLetterOrNumber() || QStringLiteral("_:-.").contains(riga[fine])))
                ++fine;
            return colora(i, fine, attributo_);
        }
        // Spaces, equals signs and other characters keep the default colour.
        return i + 1;
    }

    qsizetype contenuto(const QString& riga, qsizetype i, int& stato) {
        const QChar c = riga[i];
        // Has to be tested before the plain "<", which would otherwise take a comment for a tag.
        if (riga.mid(i, 4) == QLatin1String("<!--")) {
            stato = Commento;
            return colora(i, i + 4, commento_);
        }
        if (c == '<') {
            // Takes "<", "</" or "<?" together with the name after it; the attributes are left to
            // dentroTag through the state set below.
            qsizetype fine = i + 1;
            if (fine < riga.size() && (riga[fine] == '/' || riga[fine] == '?')) ++fine;
            while (fine < riga.size() && (riga[fine].isLetterOrNumber() || QStringLiteral("_:-.").contains(riga[fine])))
                ++fine;
            stato = Tag;
            return colora(i, fine, tag_);
        }
        if (c == '&') {
            // A lone "&" without a later semicolon on the line advances one character, so the text
            // behind it is still examined.
            const qsizetype fine = riga.indexOf(';', i);
            return fine < 0 ? i + 1 : colora(i, fine + 1, entita_);
        }
        if (c == '[') return colora(i, fineEspressione(riga, i), espressione_);
        return i + 1;
    }

    // Expressions nest ([SUM([ds."f"])]); an unclosed one runs to the end of
    // the line or to the next tag.
    static qsizetype fineEspressione(const QString& riga, qsizetype i) {
        // In [SUM([ds."f"])] the depth goes 1, 2, 1, 0, and the result is the position after the
        // last bracket. Stopping at the first "]" would cut the expression in the middle.
        int profondita = 0;
        for (qsizetype j = i; j < riga.size(); ++j) {
            if (riga[j] == '[') ++profondita;
            else if (riga[j] == ']' && --profondita == 0) return j + 1;
            else if (riga[j] == '<') return j;
        }
        return riga.size();
    }

    QTextCharFormat tag_, attributo_, valore_, commento_, entita_, espressione_;
};

// Counted from the latest change, since each one restarts the timer; a burst of typing leads to a
// single preparation.
constexpr int RitardoAnteprimaMs = 400;
// Limits the sheets shown, not those prepared: the status line and PagineAnteprima give the full
// count.
constexpr int PagineInAnteprima = 3;

// The texts of the sheets the live preview opens with, in order, as the
// window's start-of-document work leaves them: what a scripted answer sees
// of the preview. A template that does not prepare shows no sheet.
QStringList testiAnteprima(const KvaReport& report) {
    // Prepara works on a copy because the caller's report is const here and must come out
    // unchanged.
    KvaReport copia(report);
    try {
        copia.Prepara();
    } catch (const EKvaError&) {
        return {};
    }
    QStringList testi;
    // A reference into `copia`, so the texts have to be collected before the copy goes out of
    // scope.
    const auto& pagine = copia.PagineDelDocumento();
    for (size_t p = 0; p < std::min(pagine.size(), size_t(PagineInAnteprima)); ++p)
        for (const auto& e : pagine[p].elementi)
            if (!e.testo.isEmpty()) testi.append(e.testo);
    return testi;
}

}  // namespace

// Three outcomes of the seam: no answer opens the window, an invalid QVariant leaves the report
// alone, a valid one is loaded as the new template.
void TFormDesignerReport::Progetta(KvaReport& report, QWidget* owner) {
    RichiestaDialogo richiesta;
    richiesta.genere = QStringLiteral("progetta_report");
    richiesta.titolo = QStringLiteral("Report Designer - ") + report.Nome();
    richiesta.valori = {{QStringLiteral("testo"), report.SalvaInTesto()}};
    // Preparing the report just for a scripted answer costs a full layout, so it is done only when
    // the seam is active.
    if (risposte().attiva()) richiesta.valori.insert(QStringLiteral("anteprima"), testiAnteprima(report));
    if (const auto risposta = risposte().rispondi(richiesta, QVariant())) {
        // Load errors are not caught here and reach the caller, unlike in the window, which shows
        // them and stays open.
        if (risposta->isValid()) report.CaricaDaTesto(risposta->toString());
        return;
    }
    TFormDesignerReport finestra(report, owner);
    finestra.exec();
}

TFormDesignerReport::TFormDesignerReport(KvaReport& report, QWidget* owner)
    : QDialog(owner), report_(report), testoIniziale_(progettazioneReport::testoIniziale(report)) {
    setObjectName(QStringLiteral("FormDesignerReport"));
    setWindowTitle(QStringLiteral("Report Designer - ") + report.Nome());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 800);

    editTemplate = new QPlainTextEdit(this);
    editTemplate->setObjectName(QStringLiteral("editTemplate"));
    editTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    editTemplate->setTabStopDistance(editTemplate->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
    // Attached before the text is set, so the first fill is already coloured.
    new ColoriXml(editTemplate->document());
    editTemplate->setPlainText(testoIniziale_);

    vistaAnteprima = new VistaPagineReport(this);
    vistaAnteprima->setObjectName(QStringLiteral("vistaAnteprima"));
    vistaAnteprima->impostaZoom(vistaReport::ModoZoom::LarghezzaPagina);
    auto* nonDisponibile = new QLabel(QStringLiteral("Anteprima non disponibile"), this);
    nonDisponibile->setObjectName(QStringLiteral("lblAnteprimaNonDisponibile"));
    nonDisponibile->setAlignment(Qt::AlignCenter);
    auto* pilaAnteprima = new QStackedWidget(this);
    pilaAnteprima->setObjectName(QStringLiteral("pilaAnteprima"));
    // The order of the two pages counts: aggiornaAnteprima selects the label by index 1. It also
    // finds the stack as the parent of the view, so no other widget may be put between them.
    pilaAnteprima->addWidget(vistaAnteprima);
    pilaAnteprima->addWidget(nonDisponibile);

    auto* divisore = new QSplitter(Qt::Horizontal, this);
    divisore->setObjectName(QStringLiteral("divisore"));
    divisore->addWidget(editTemplate);
    divisore->addWidget(pilaAnteprima);
    divisore->setStretchFactor(0, 3);
    divisore->setStretchFactor(1, 2);

    lblStato = new QLabel(this);
    lblStato->setObjectName(QStringLiteral("lblStato"));
    lblStato->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStato->setWordWrap(true);
    btnOk = new QPushButton(QStringLiteral("Salva ed esci"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then save or
    // cancel without being meant to.
    btnOk->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TFormDesignerReport::salvaEdEsci);
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("btnAnnulla"));
    btnAnnulla->setAutoDefault(false);
    connect(btnAnnulla, &QPushButton::clicked, this, &TFormDesignerReport::reject);

    auto* piede = new QHBoxLayout;
    piede->addWidget(lblStato, 1);
    piede->addWidget(btnOk);
    piede->addWidget(btnAnnulla);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(divisore, 1);
    colonna->addLayout(piede);
    // Needs the layout created just above, since the menu bar is attached to it.
    creaMenu();

    timerAnteprima = new QTimer(this);
    timerAnteprima->setObjectName(QStringLiteral("timerAnteprima"));
    timerAnteprima->setSingleShot(true);
    timerAnteprima->setInterval(RitardoAnteprimaMs);
    connect(timerAnteprima, &QTimer::timeout, this, &TFormDesignerReport::aggiornaAnteprima);
    // Connected after setPlainText, so filling the editor does not start the timer. The empty
    // qOverload picks the start() that uses the interval set above.
    connect(editTemplate, &QPlainTextEdit::textChanged, timerAnteprima, qOverload<>(&QTimer::start));
    // The first preview runs at once and uses the stack, the status label and the timer, so it
    // must remain after their creation.
    aggiornaAnteprima();
}

// Members such as copiaAnteprima_ are destroyed before the QDialog base deletes its child widgets,
// so the view outlives the copy it points to.
TFormDesignerReport::~TFormDesignerReport() {
    // The view must not paint a copy that is already gone.
    vistaAnteprima->impostaPagine(nullptr, {});
}

void TFormDesignerReport::creaMenu() {
    auto* barra = new QMenuBar(this);
    barra->setObjectName(QStringLiteral("menuDesigner"));
    auto* menu = barra->addMenu(QStringLiteral("Inserisci"));
    menu->setObjectName(QStringLiteral("menuInserisci"));
    bool bande = true;
    menu->addSection(QStringLiteral("Bande"));
    for (const auto& frammento : progettazioneReport::frammenti()) {
        if (bande && !frammento.banda) {
            menu->addSection(QStringLiteral("Oggetti"));
            bande = false;
        }
        auto* azione = menu->addAction(frammento.etichetta);
        QString nome = frammento.chiave;
        // Gives object names such as "actInserisciMasterData" for the key "masterData".
        nome[0] = nome[0].toUpper();
        azione->setObjectName(QStringLiteral("actInserisci") + nome);
        // The lambda keeps its own copy of the unchanged key; `nome` has been capitalised and
        // would no longer match a template piece.
        const QString chiave = frammento.chiave;
        connect(azione, &QAction::triggered, this, [this, chiave] { inserisciFrammento(chiave); });
    }
    layout()->setMenuBar(barra);
}

QString TFormDesignerReport::Testo() const {
    return editTemplate->toPlainText();
}

// Compares whole texts, so changes undone by hand or by undo count as no change.
bool TFormDesignerReport::Modificato() const {
    return Testo() != testoIniziale_;
}

int TFormDesignerReport::PagineAnteprima() const {
    return copiaAnteprima_ ? copiaAnteprima_->PaginePreparate() : 0;
}

void TFormDesignerReport::aggiornaAnteprima() {
    // A direct call may come while the timer is running; stopping it avoids preparing the same
    // text twice.
    timerAnteprima->stop();
    auto* pila = qobject_cast<QStackedWidget*>(vistaAnteprima->parentWidget());
    try {
        auto copia = std::make_unique<KvaReport>(report_);
        copia->CaricaDaTesto(Testo());
        copia->Prepara();
        QList<int> pagine;
        for (int i = 0; i < std::min(copia->PaginePreparate(), PagineInAnteprima); ++i) pagine.append(i);
        // The view switches to the new copy before the assignment below destroys the old one;
        // swapping the two would leave it pointing at a deleted report. Moving the unique_ptr does
        // not move the report itself, so the address given here stays valid.
        vistaAnteprima->impostaPagine(copia.get(), pagine);
        copiaAnteprima_ = std::move(copia);
        pila->setCurrentWidget(vistaAnteprima);
        lblStato->setText(QStringLiteral("Pagine: %1").arg(copiaAnteprima_->PaginePreparate()));
        evidenziaRigaErrore(0);
    } catch (const EKvaError& errore) {
        // Same rule on failure: detach the view first, then free the copy. The previous preview is
        // dropped, which is why PagineAnteprima returns 0 after an error.
        vistaAnteprima->impostaPagine(nullptr, {});
        copiaAnteprima_.reset();
        pila->setCurrentIndex(1);
        const QString testo = errore.messaggio();
        lblStato->setText(testo);
        evidenziaRigaErrore(progettazioneReport::rigaErrore(testo));
    }
}

void TFormDesignerReport::evidenziaRigaErrore(int riga) {
    QList<QTextEdit::ExtraSelection> selezioni;
    const QTextBlock blocco = editTemplate->document()->findBlockByNumber(riga - 1);
    if (riga > 0 && blocco.isValid()) {
        QTextEdit::ExtraSelection selezione;
        selezione.format.setBackground(QColor(255, 220, 220));
        selezione.format.setProperty(QTextFormat::FullWidthSelection, true);
        selezione.cursor = QTextCursor(blocco);
        selezioni.append(selezione);
    }
    // Also called with an empty list, which removes the earlier mark. Extra selections are not
    // part of the document, so they neither fire textChanged nor restart the timer.
    editTemplate->setExtraSelections(selezioni);
}

void TFormDesignerReport::inserisciFrammento(const QString& chiave) {
    QTextCursor cursore = editTemplate->textCursor();
    const QString riga = cursore.block().text();
    // The indentation is copied from the cursor's line as it is, tabs included, and given to the
    // piece's following lines.
    qsizetype spazi = 0;
    while (spazi < riga.size() && riga[spazi].isSpace()) ++spazi;
    const QString testo = progettazioneReport::testoFrammento(chiave, Testo(), riga.left(spazi));
    if (testo.isEmpty()) return;
    // Replaces the selected text, if there is any.
    cursore.insertText(testo);
    editTemplate->setTextCursor(cursore);
    editTemplate->setFocus();
}

// When nothing was edited the report is not reloaded, so an empty report opened on the starter
// template remains empty.
void TFormDesignerReport::salvaEdEsci() {
    if (Modificato()) {
        // Checked on a copy first: a text that does not load must leave the
        // report as it was and the window open on it.
        try {
            // This checks loading alone; a template that loads but fails to prepare can still be
            // saved.
            KvaReport prova(report_);
            prova.CaricaDaTesto(Testo());
        } catch (const EKvaError& errore) {
            lblStato->setText(errore.messaggio());
            KvaMessageDialog::MessaggioDlg(lblStato->text(), KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
            return;
        }
        report_.CaricaDaTesto(Testo());
    }
    QDialog::accept();
}

// Qt sends Escape and the close box here as well. Returning without calling the base keeps the
// window open; an unchanged text closes without a question.
void TFormDesignerReport::reject() {
    using namespace KvaMessageDialog;
    if (Modificato() &&
        MessaggioDlg(QStringLiteral("Abbandonare le modifiche?"), TipoConferma, Si | No) != EsitoSi)
        return;
    QDialog::reject();
}
