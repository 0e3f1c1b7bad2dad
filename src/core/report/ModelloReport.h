#pragma once
#include <QColor>
#include <QString>
#include <vector>

// The template of a report as read from its XML text (docs/REPORT-FORMAT.md):
// plain values, no behaviour. The layout reads it, the designer may edit it,
// and writing it back gives a text that reads as the same template.
namespace modelloreport {

enum class TipoBanda { Titolo, IntestazionePagina, IntestazioneGruppo, DatiMaster, DatiDettaglio,
                       PiedeGruppo, PiedePagina, Riepilogo, PiedeDati, IntestazioneDati };
enum class TipoOggetto { Testo, Linea, Rettangolo, Immagine, CodiceABarre };
enum class Allineamento { Sinistra, Centro, Destra };
enum class AllineamentoVerticale { Alto, Centro, Basso };

struct Oggetto {
    TipoOggetto tipo = TipoOggetto::Testo;
    QString nome;
    bool visibile = true;
    bool sposta = true;                        // moves down when a text above it grows
    double x = 0, y = 0, w = 0, h = 0;        // text, rect, picture, barcode
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;    // line
    // Text.
    QString font = QStringLiteral("DejaVu Sans");
    double dimensione = 10;                    // points
    bool grassetto = false, corsivo = false, sottolineato = false;
    Allineamento allineamento = Allineamento::Sinistra;
    AllineamentoVerticale allineamentoVerticale = AllineamentoVerticale::Alto;
    QColor colore{Qt::black};                  // text, line and frame colour
    QColor sfondo;                             // invalid = transparent
    bool bordo = false;
    bool aCapo = true;
    bool cresce = false;                       // the box grows to its whole text
    bool html = false;                         // the text is rich text (HTML)
    QString formato;
    QString testo;                             // content, barcode data
    // Line and rect.
    double spessore = 0.2;
    QColor riempimento;                        // invalid = none
    // Picture.
    QString campo, file;
    bool mantieniProporzioni = true;
    // Barcode.
    QString simbologia = QStringLiteral("code128");
    bool mostraTesto = true;
};

// Columns of a page or a data band: rows fill a column down, then the next.
struct Colonne {
    int numero = 1;
    double larghezza = 0;   // mm; 0 shares the printable width out
    double spaziatura = 0;  // mm between two columns
    bool operator==(const Colonne&) const = default;
};

struct Banda {
    TipoBanda tipo = TipoBanda::DatiMaster;
    QString nome;
    double altezza = 0;
    QString dataset, campoMaster, campoDettaglio, condizione;
    bool visibile = true;
    Colonne colonne;                  // data bands
    bool interaLarghezza = false;     // spans every column of the page
    bool nuovaPagina = false;         // group header: each group starts a sheet
    bool azzeraNumeroPagina = false;  // group header: pages counted per group
    bool ripetiSuNuovaPagina = false; // group header: repeated on each sheet of its group
    std::vector<Oggetto> oggetti;
};

struct Pagina {
    QString nome;
    QString formato = QStringLiteral("A4");   // A4, A5, A3, Letter, custom
    double larghezza = 210, altezza = 297;    // paper in portrait, mm
    bool orizzontale = false;
    double margineSinistro = 10, margineAlto = 10, margineDestro = 10, margineBasso = 10;
    bool visibile = true;
    Colonne colonne;
    std::vector<Banda> bande;

    double larghezzaFoglio() const { return orizzontale ? altezza : larghezza; }
    double altezzaFoglio() const { return orizzontale ? larghezza : altezza; }
};

struct Modello {
    std::vector<Pagina> pagine;
};

// The empty report: one A4 portrait page without bands.
Modello modelloVuoto();
// Reads a template; an empty text is the empty report. Raises
// EKvaError("Report non valido: <why> (riga N)") on malformed text.
Modello leggi(const QString& testo);
QString scrivi(const Modello& modello);

QString nomeTipoBanda(TipoBanda tipo);
// A description of an object for messages: its name, or its kind, position and band.
QString descrizioneOggetto(const Oggetto& oggetto, int posizione, const Banda& banda);

}  // namespace modelloreport
