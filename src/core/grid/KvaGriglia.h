#pragma once
#include "core/grid/Esportazione.h"
#include "core/grid/KvaModelloGruppi.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/LayoutGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/PerFont.h"
#include <QFont>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CasellaRaggruppamento;
class DelegatoCalcolato;
class PiedeGriglia;
class QAbstractItemDelegate;
class QModelIndex;
class QSortFilterProxyModel;
class QStyleOptionViewItem;
class QSplitter;
class QEvent;
class QMimeData;
class QTreeView;
class VistaGriglia;

// The grid every window uses: a view over a KvaRowSetModel, flat or grouped
// by columns (collapsible group rows with their own footer sums), with a
// footer of column sums, sorting by header click, a master-detail pane, the
// user's column layout, export of what it shows, and registry drag and drop.
//
// Rows are always addressed as rows of the row set ("source rows"), whatever
// the sorting or grouping shown.
class KvaGriglia : public QWidget {
    Q_OBJECT
public:
    explicit KvaGriglia(QWidget* parent = nullptr, const QString& nome = {});
    ~KvaGriglia() override;

    KvaRowSetModel* modello() const { return modello_; }
    QTreeView* vista() const;
    void impostaRowSet(RowSet* rs) { modello_->impostaRowSet(rs); }
    RowSet* rowSet() const { return modello_->rowSet(); }

    // Grouping by fields, in order (an empty list shows the rows flat).
    // New groups open expanded; groups the user closed stay closed while the
    // data change.
    void raggruppa(const QStringList& campi);
    // The group-by box above the rows: a column header dragged onto it groups
    // by that column after the others; a field's button in it takes that
    // grouping away. Hidden until a window shows it.
    void mostraCasellaRaggruppamento(bool v);
    bool casellaRaggruppamentoVisibile() const;
    QWidget* casellaRaggruppamento() const;
    // What a header dropped on the box does (false for anything else than a
    // dragged header), and its button's click.
    bool rilascioSullaCasella(const QMimeData* dati);
    void aggiungiRaggruppamento(const QString& campo);
    void togliRaggruppamento(const QString& campo);
    QStringList campiRaggruppamento() const { return campiGruppo_; }
    bool raggruppata() const { return !campiGruppo_.isEmpty(); }
    KvaModelloGruppi* modelloGruppi() const { return gruppi_; }
    void espandiTutto();
    void comprimiTutto();

    // Footer: the sums of the columns whose ColonnaGriglia::somma is set, over
    // every row.
    void impostaSomma(const QString& campo, TipoSomma tipo);
    void mostraPiede(bool v);
    bool piedeVisibile() const;
    QVariant valorePiede(const QString& campo) const;
    QString testoPiede(const QString& campo) const;

    // The focused row and the selection, as source rows (-1: none).
    int rigaCorrente() const;
    void impostaRigaCorrente(int riga);
    std::vector<int> righeSelezionate() const;   // in the order shown
    void impostaSelezioneMultipla(bool v);
    int rigaSorgente(const QModelIndex& indiceVista) const;
    // The rows are shown in the order of the row set (no sorting, no filter):
    // the first row shown is the row set's first.
    bool righeNellOrdineLetto() const;
    QModelIndex indiceVista(int riga, int colonna = 0) const;
    // Every row, groups expanded, in the order shown.
    std::vector<int> righeVisualizzate() const;

    // Only the rows the filter accepts are shown (every row while it is
    // empty): a detail grid over one row set showing the rows of the master's
    // focused row. rifiltra() after the condition changed.
    void impostaFiltroRighe(std::function<bool(int riga)> filtro);
    void rifiltra();

    // Rows as high as their wrapped text needs, instead of one line each.
    void impostaRigheAdattate(bool v);

    // A text field previewed under each row, up to `righeMassime` lines
    // (empty: no preview).
    void impostaAnteprima(const QString& campo, int righeMassime = 10);

    // The text drawn in the middle of the view while it has no rows (none
    // when empty).
    void impostaTestoVuoto(const QString& testo);
    // The selected rows' background and text, focused or not.
    void impostaColoriSelezione(const QColor& sfondo, const QColor& testo);
    QString testoVuoto() const { return testoVuoto_; }

    // The height of one row: a row's own when the grid has any, otherwise the
    // style's item height for the view's font.
    int altezzaRiga() const;
    // The view is never lower than `righe` rows under its header.
    void impostaRigheMinime(int righe);

    // Each column has the width it asks for (its description's, the saved
    // layout's, the one the window or the user gave it) and a narrowest
    // width: its caption's and its typical content's. Whenever the view is
    // shown, resized or given new rows, columns that together are wider than
    // the view are narrowed towards their narrowest, each in proportion to
    // what it can give; what still does not fit scrolls sideways, and when
    // the view grows they grow back to the widths they ask for. With
    // "Adatta" (larghezzaAutomatica) columns narrower together than the view
    // are widened to fill it, in proportion to their widths.
    void impostaLarghezzaAutomatica(bool v);
    bool larghezzaAutomatica() const { return larghezzaAutomatica_; }
    int larghezzaRichiesta(int colonna) const;
    int larghezzaMinima(int colonna) const;

    // The user's column layout, kept in the desktop settings under the window
    // name, the grid name (objectName) and the user name (the connected
    // account when empty). ripristinaLayout is false when none was saved.
    LayoutColonne layoutColonne() const;
    void applicaLayout(const LayoutColonne& layout);
    void salvaLayout(const QString& finestra, const QString& utente = {}) const;
    bool ripristinaLayout(const QString& finestra, const QString& utente = {});

    // Export of what is shown: visible columns in their order, every row
    // (groups expanded) in the order shown.
    TabellaEsportazione tabellaEsportazione() const;
    void esportaCSV(const QString& file) const;
    void esportaXLSX(const QString& file) const;

    // Master-detail: each master row has its own detail row set, loaded by
    // `carica` the first time the row is focused, then kept (with its pending
    // updates) while the master rows stay; the detail grid shows the one of
    // the focused row.
    void impostaDettaglio(std::function<RowSet(int rigaMaster)> carica);
    KvaGriglia* dettaglio() const { return dettaglio_; }
    RowSet* rowSetDettaglio(int rigaMaster);               // loads it when needed
    std::vector<std::pair<int, RowSet*>> dettagliCaricati() const;

    // Drag out: the selected rows as the registry payload (core/grid/MimeRegistro.h).
    void impostaTrascinamento(const QString& nomeRegistro, const QStringList& campiChiave);
    // The text a drag shows beside the cursor, from the row and the model
    // column it starts on (none while unset or empty).
    void impostaTestoTrascinamento(std::function<QString(int riga, int colonna)> testo);
    QString testoTrascinamento(int riga, int colonna) const;
    PayloadRegistro payloadSelezione() const;
    // Drop in: a payload dropped on the grid goes to the handler with the
    // source row under the mouse (-1 outside the rows). rilascia() is what a
    // drop does; false when there is no handler or it refuses the payload.
    void impostaGestoreRilascio(std::function<bool(const PayloadRegistro&, int riga)> gestore);
    bool rilascia(const PayloadRegistro& payload, int riga = -1);
    bool accettaRilascio() const { return bool(gestoreRilascio_); }

    // Insert on the grid: `aggiungi` adds a row (the form's own handler), then
    // an editable grid puts the focus on `campo` of the current row.
    void impostaAggiuntaConInsert(std::function<void()> aggiungi, const QString& campo);

signals:
    // The focused row changed (-1: none); also after new data, which put
    // another record under the focus even at the same row.
    void rigaCorrenteCambiata(int riga);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    friend class VistaGriglia;
    friend class CasellaRaggruppamento;
    friend class PiedeGriglia;
    QAbstractItemModel* modelloVista() const;
    void collegaVista();
    void primaDelReset();
    void dopoIlReset();
    void applicaDescrittori();
    void applicaDescrittore(int colonna, bool sempre);
    void colonneNellaVista();
    void larghezzaCambiata(int colonna, int nuova);
    void minimeDaRicalcolare() { minimeValide_ = false; }
    void minimeDaRicalcolare(int da, int a);   // of the model columns da..a only
    int misuraMinima(int colonna) const;
    // A column's measured texts, by the font of their cells.
    using MisureTesti = PerFont<QHash<QString, int>>;
    int larghezzaCella(const QAbstractItemDelegate& delegato, const QStyleOptionViewItem& opzioni,
                       const QModelIndex& cella, const DelegatoCalcolato* calcolato, MisureTesti& misure) const;
    std::vector<int> campioneAttuale() const;
    void preparaGruppi();
    QString chiaveGruppo(const QModelIndex& gruppo) const;
    void assicuraRigaCorrente();
    void impostaCorrenteSenzaScorrere(int riga);
    void correnteCambiata();
    void aggiornaTrascinamento();
    void rinomina();
    void trascinaIntestazione(int colonna);

    KvaRowSetModel* modello_;
    QSortFilterProxyModel* proxy_;
    KvaModelloGruppi* gruppi_ = nullptr;
    VistaGriglia* vista_;
    PiedeGriglia* piede_;
    QSplitter* divisore_;
    KvaGriglia* dettaglio_ = nullptr;
    CasellaRaggruppamento* casella_ = nullptr;
    std::function<QString(int, int)> testoTrascinamento_;
    int colonnaPremuta_ = -1;
    QPoint puntoPremuto_;
    QList<QMetaObject::Connection> connessioniVista_;

    QStringList campiGruppo_;
    QSet<QString> gruppiChiusi_;
    LayoutColonne layoutInAttesa_;
    std::vector<std::pair<bool, int>> descrittoriApplicati_;   // visibility and width last taken from the columns
    bool inApplicazione_ = false;
    bool larghezzaAutomatica_ = false;
    bool adattandoColonne_ = false;
    // Per model column: the width asked for, and whether the user chose it
    // by dragging the header (his choice may be narrower than the caption).
    QHash<int, int> larghezzeRichieste_;
    QSet<int> sceltePerMano_;
    bool bordoTrascinato_ = false;
    bool adattamentoInAttesa_ = false;
    mutable QHash<int, int> minime_;
    mutable QHash<int, int> didascalie_;   // per model column: its caption's width
    mutable QHash<QString, MisureTesti> misureTesti_;   // per field
    mutable std::vector<int> campione_;   // the rows that tell the typical content
    mutable bool minimeValide_ = false;
    mutable QFont fontMisurato_, fontIntestazione_;   // the view's and the header's when they were measured
    QString testoVuoto_;
    bool piede_visibile_ = false;
    int ultimaCorrente_ = -2;
    int correnteInAttesa_ = -1;
    bool resetDeiDati_ = false;

    QString nomeRegistro_;
    QStringList campiChiave_;
    std::function<bool(const PayloadRegistro&, int)> gestoreRilascio_;
    std::function<RowSet(int)> caricaDettaglio_;
    std::function<void()> aggiuntaInsert_;
    QString campoInsert_;
    std::vector<std::unique_ptr<RowSet>> dettagli_;
};

namespace KvaDBUtils {
// The data options of a grid: with false its cells cannot be edited and its
// navigation bar neither adds nor deletes rows; true allows all three again.
void AbilitaModificaGriglia(KvaGriglia* vista, bool abilita);
}
