#pragma once
#include "core/report/ImpaginazioneReport.h"
#include "core/report/ModelloReport.h"
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QPagedPaintDevice;
class QPdfWriter;
class RowSet;

// A report: a template (docs/REPORT-FORMAT.md), the datasets and variables
// that feed it, and the outputs. Copies share the template and the prepared
// sheets, which never change once made.
class KvaReport {
public:
    KvaReport();

    // Template. An empty text is the empty report (one A4 page, no bands).
    // Malformed text raises EKvaError("Report non valido: <why> (riga N)").
    // Loading replaces the template only: datasets, variables and name stay;
    // shown/hidden/filled overrides of named objects and pages are reset.
    void CaricaDaTesto(const QString& testo);
    QString SalvaInTesto() const;
    QString Nome() const { return nome_; }
    void ImpostaNome(const QString& nome) { nome_ = nome; }
    const modelloreport::Modello& ModelloCaricato() const { return *modello_; }

    // Feed: datasets are not owned and must outlive the outputs. Names ignore case.
    void ImpostaDataset(const QString& nome, const RowSet* righe);
    void ImpostaVariabile(const QString& nome, const QVariant& valore);

    // Named objects (and bands) and pages a caller shows, hides or fills before printing.
    bool EsisteOggetto(const QString& nome) const;
    void MostraOggetto(const QString& nome, bool visibile);
    void ImpostaTestoOggetto(const QString& nome, const QString& testo);
    void ImpostaImmagineOggetto(const QString& nome, const QImage& immagine);
    int NumeroPagine() const;
    void ImpostaPaginaVisibile(int indice, bool visibile);

    // What a window does at the start of every document (a draft mark, a
    // cover page shown or hidden): run by each Prepara before the layout, on
    // whichever copy is prepared, so the designer's preview of a template
    // being edited gets it as well as the print. It survives CaricaDaTesto,
    // which drops the overrides it sets; nullptr removes it.
    using InizioDocumento = std::function<void(KvaReport&)>;
    void ImpostaInizioDocumento(InizioDocumento inizio) { inizioDocumento_ = std::move(inizio); }

    // Output. Prepara lays the report out anew; errors (unknown dataset,
    // field or expression) raise EKvaError with the object's name. The
    // outputs below prepare anew each time, so they show the data as it is.
    void Prepara();
    int PaginePreparate() const;
    QSizeF DimensionePagina(int indice) const;   // millimetres
    // The painter's unit must be the millimetre, origin at the sheet's corner
    // (see ScalaAMillimetri).
    void DisegnaPagina(QPainter& painter, int indice) const;
    // The prepared sheets themselves (items in mm with their final text).
    const std::vector<impaginazione::PaginaPreparata>& PagineDelDocumento() const;
    // Sheets `da` to `a` of the document, counted from 1: `da` <= 0 is the
    // first, `a` <= 0 the last, and ends past the document stop at it. A range
    // with no sheet in it raises EKvaError before anything is written; a
    // document without sheets prints nothing. A printer that cannot make
    // copies itself (QPrinter::supportsMultipleCopies) gets the sheets once
    // per copy (QPrinter::copyCount), collated as the printer says.
    void Stampa(QPrinter& stampante, int da = 0, int a = 0);
    void EsportaPdf(const QString& file, int da = 0, int a = 0);
    // The rows of the first masterData band's dataset, each column typed and
    // in its display format: the `format` of the band's text object that
    // shows the field, else as a grid shows it (esportazione::tabellaDaRowSet).
    void EsportaXlsx(const QString& file);
    // The "default" printer; with none, a PDF named after the report in the
    // user's private folder of prints (PdfSenzaStampante), made anew each
    // time: returns that file's path (empty when printed, or when the
    // document has no sheets and nothing was written).
    QString StampaSuPredefinita();
    // Where the print of a report named `nome` goes when there is no printer.
    static QString PdfSenzaStampante(const QString& nome);

    // Sets the painter's unit to the millimetre of its device.
    static void ScalaAMillimetri(QPainter& painter);
    // The report name as a file name: no folder separators or characters
    // file systems refuse; "report" when nothing is left.
    static QString NomeFileSicuro(const QString& nome);

private:
    // The indices of the prepared sheets to draw, in order (see Stampa).
    std::vector<int> fogliDaStampare(int da, int a, int copie = 1, bool fascicola = true) const;
    void stampaSu(QPagedPaintDevice& dispositivo, const std::vector<int>& fogli);
    void stampaPdfSu(QPdfWriter& pdf, const std::vector<int>& fogli);

    std::shared_ptr<const modelloreport::Modello> modello_;
    QString nome_;
    impaginazione::Alimentazione alimentazione_;
    impaginazione::Sostituzioni sostituzioni_;
    InizioDocumento inizioDocumento_;
    std::shared_ptr<const impaginazione::Documento> documento_;
};
