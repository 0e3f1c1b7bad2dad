#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class KvaReport;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class VistaPagineReport;

// Rules of the template editor that need no widget.
namespace progettazioneReport {

// A piece of template the "Inserisci" menu puts at the cursor.
struct Frammento {
    QString chiave;      // the band type or the object's element name ("masterData", "text")
    QString etichetta;   // the menu entry
    bool banda = false;  // a band (goes inside a page) or an object (goes inside a band)
};

// Every band type, then every object type, in menu order.
const QList<Frammento>& frammenti();

// The text of the piece `chiave` for a template whose current text is
// `testo`: names are the first free ones of their kind ("Testo3" when
// "Testo1" and "Testo2" are taken), lines after the first start with
// `rientro`. Empty for an unknown key.
QString testoFrammento(const QString& chiave, const QString& testo, const QString& rientro);

// The first "<prefisso>N" (N from 1) that no name="..." of `testo` uses.
QString nomeLibero(const QString& testo, const QString& prefisso);

// What a new report starts from: one A4 portrait page, no bands.
QString modelloIniziale();

// The text the designer opens with: the report's template, or the starter
// template when the report is still the empty one.
QString testoIniziale(const KvaReport& report);

// The line an engine message points at ("... (riga 12)"), 0 when none.
int rigaErrore(const QString& messaggio);

}  // namespace progettazioneReport

// The report designer: the template's XML text in an editor with colours and
// ready-made pieces, beside a live preview of the first prepared pages.
class TFormDesignerReport : public QDialog {
    Q_OBJECT
public:
    // Asks the dialog seam first (request "progetta_report", valori "testo":
    // the current template): a string answer becomes the template, a null one
    // leaves it. Without the seam the window runs modally; "Salva ed esci"
    // loads the edited text into `report`, "Annulla" leaves it unchanged.
    static void Progetta(KvaReport& report, QWidget* owner);

    // The window on `report`, not yet shown.
    explicit TFormDesignerReport(KvaReport& report, QWidget* owner = nullptr);
    ~TFormDesignerReport() override;

    QString Testo() const;
    bool Modificato() const;
    // Pages of the last preview that prepared (0 when the text has an error).
    int PagineAnteprima() const;

    // Lays the edited text out on a copy of the report and shows it, or
    // shows the engine's error in the status line. Typing calls it 400 ms
    // after the last key.
    void aggiornaAnteprima();
    void inserisciFrammento(const QString& chiave);
    // Loads the text into the report and closes; a text that does not load
    // is reported and the window stays.
    void salvaEdEsci();
    // "Annulla" and the close box: asks before dropping changes.
    void reject() override;

private:
    void creaMenu();
    void evidenziaRigaErrore(int riga);

    KvaReport& report_;
    QString testoIniziale_;
    std::unique_ptr<KvaReport> copiaAnteprima_;
    QPlainTextEdit* editTemplate;
    VistaPagineReport* vistaAnteprima;
    QLabel* lblStato;
    QTimer* timerAnteprima;
    QPushButton* btnOk;
    QPushButton* btnAnnulla;
};
