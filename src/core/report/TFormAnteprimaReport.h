#pragma once
#include <QDialog>
#include <QList>
#include <QScrollArea>
#include <QSize>
#include <QSizeF>
#include <QString>

class KvaReport;
class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QHBoxLayout;

// Rules of the page views that need no widget.
namespace vistaReport {

enum class ModoZoom { PaginaIntera, LarghezzaPagina, Percentuale };

// Grey border around the pages and gap between two pages, in pixels.
inline constexpr int Bordo = 12;

// Pixels per millimetre that make `pagina` fit in `area` (whole page or its
// width only), leaving Bordo on each side; never below a tenth of a pixel.
double scalaAdattata(QSizeF paginaMm, QSize area, ModoZoom modo);
// Pixels per millimetre at `percentuale` of the real size on a screen of `dpi`.
double scalaPercentuale(double percentuale, double dpi);

// The size that shows a whole page of `paginaMm` at a readable zoom on a
// screen whose free area is `schermo`, leaving `extra` pixels for the bars;
// at least `larghezzaMinima` wide (the bar of commands) while the screen allows.
QSize dimensioneIniziale(QSizeF paginaMm, QSize schermo, QSize extra, int larghezzaMinima = 0);

// "Pagina n di m" (n counted from 1; "Pagina 0 di 0" with nothing to show).
QString testoPagina(int indice, int totale);

}  // namespace vistaReport

// Prepared pages of a report drawn one under the other on grey, at a zoom.
// The report is not owned and must stay prepared while it is shown.
class VistaPagineReport : public QScrollArea {
    Q_OBJECT
public:
    explicit VistaPagineReport(QWidget* parent = nullptr);

    // `pagine`: indices of prepared pages to show, in order.
    void impostaPagine(const KvaReport* report, const QList<int>& pagine);
    const KvaReport* report() const { return report_; }
    const QList<int>& pagine() const { return pagine_; }
    void impostaZoom(vistaReport::ModoZoom modo, double percentuale = 100);
    double scala() const { return scala_; }   // pixels per millimetre

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void ricalcola();
    QSizeF dimensioneMassimaMm() const;

    const KvaReport* report_ = nullptr;
    QList<int> pagine_;
    vistaReport::ModoZoom modo_ = vistaReport::ModoZoom::PaginaIntera;
    double percentuale_ = 100;
    double scala_ = 1;
};

// The modal preview of a report: its prepared pages with zoom and page
// navigation, printing and export to PDF and Excel.
class TFormAnteprimaReport : public QDialog {
    Q_OBJECT
public:
    // Asks the dialog seam first (request "anteprima", titolo the report's
    // name): a non-empty answer is the PDF file to export to, an empty one a
    // closed preview. Without the seam the window runs modally.
    static void Mostra(KvaReport& report, QWidget* owner);

    // The window on `report`, prepared anew, not yet shown. Errors of the
    // preparation (EKvaError) leave the constructor.
    explicit TFormAnteprimaReport(KvaReport& report, QWidget* owner = nullptr);

    int PaginaCorrente() const { return paginaCorrente_; }   // from 0
    void VaiAPagina(int indice);

    // The buttons' work, also callable directly. Stampa offers the printer
    // dialog with the pages (all, a range, the current one) and the copies;
    // EsportaPdf asks the file, then, for more than one page, which pages.
    void Stampa();
    void EsportaPdf();
    void EsportaExcel();

private:
    // The pages from `da` to `a` (the whole document when asked): seam
    // request "pagine", valori "da" and "a", answered by a map with them;
    // false for "Annulla".
    bool chiediPagine(const QString& titolo, int& da, int& a);
    QString nomeFileProposto(const QString& estensione) const;
    QHBoxLayout* creaComandi();
    void zoomScelto(int voce);
    void aggiornaNavigazione();

    KvaReport& report_;
    int paginaCorrente_ = 0;
    VistaPagineReport* vistaPagine;
    QLabel* lblPagina;
    QComboBox* cbZoom;
    QAction* actPrimaPagina;
    QAction* actPaginaPrecedente;
    QAction* actPaginaSuccessiva;
    QAction* actUltimaPagina;
    QPushButton* btnStampa;
    QPushButton* btnEsportaPdf;
    QPushButton* btnEsportaExcel;
    QPushButton* btnChiudi;
};
