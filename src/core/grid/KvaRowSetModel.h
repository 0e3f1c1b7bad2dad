#pragma once
#include "db/RowSet.h"
#include "core/grid/Aggregati.h"
#include "core/grid/Formati.h"
#include <QAbstractTableModel>
#include <QHash>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct LookupGriglia;
struct StileCella;

// One column of a grid: the row-set column it shows and how.
struct ColonnaGriglia {
    QString campo{};                   // row-set column (case-insensitive)
    QString didascalia{};              // header caption; read from the field name when empty (or the name itself)
    bool modificabile = true;
    bool visibile = true;
    int larghezza = -1;                // pixels; -1 leaves it to the view
    std::optional<TipoDato> tipo{};    // from the row set's column type when unset
    FormatoColonna formato{};
    TipoSomma somma = TipoSomma::Nessuna;   // footer and group sums
    QString stile{};                   // cell style of the whole column (Stili names)
    bool casella = true;               // booleans shown as check boxes
    QString maschera{};                // what the typed text may be (regular expression); any when empty
    std::shared_ptr<const LookupGriglia> lookup{};   // the cell is chosen from a list (core/grid/EditorLookup.h)
    // A value computed from its row (a line total): shown, summed in the
    // footer and exported like a stored one, never written to the row set.
    std::function<QVariant(int riga)> calcolo{};
    // The cell's picture for its row: a number of the shared list
    // (core/Immagini.h), -1 for none. With soloImmagine the cell shows the
    // picture without text.
    std::function<int(const RowSet&, int riga)> immagine{};
    bool soloImmagine = false;
    // The footer's text: the sum (or count) through this number mask, words
    // included ("Tot € #,###.00", "TOT #,##0.00##", "Tot: 0"), in place of
    // the usual label.
    QString mascheraPiede{};
    // The text shown when the pointer rests on the cell (what a picture means).
    std::function<QString(int riga)> suggerimento{};
};

// A picture taken from an integer column of the row (NULL: none).
std::function<int(const RowSet&, int)> immagineDaCampo(const QString& campo);

// What a column built by colonnaGriglia sets beyond field, caption and width.
// Read-only by default, unlike a bare ColonnaGriglia: most grids only show.
struct OpzioniColonna {
    bool modificabile = false;
    bool visibile = true;
    std::optional<TipoDato> tipo{};
    FormatoColonna formato{};
    TipoSomma somma = TipoSomma::Nessuna;
};

// A grid column: colonnaGriglia("codice", "Codice", 80, {.visibile = false}).
ColonnaGriglia colonnaGriglia(const QString& campo, const QString& didascalia, int larghezza = -1,
                              const OpzioniColonna& opzioni = {});

// A grid's view of a RowSet, the cached-update row set every form edits. The
// row set is not owned: the form keeps it, edits made here are its pending
// updates (RowSet::setValue, appendRow, deleteRow), and the form writes them
// in its unit of work.
//
// Without columns set, every row-set column is shown, captioned after its
// name (formati::didascaliaDaCampo).
// After the form replaces the row set's content (a new query), call aggiorna(),
// or replace it through sostituisci() which does both.
class KvaRowSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Ruoli {
        RuoloValore = Qt::UserRole + 1,   // the raw value (Decimal, QDate, ...)
        RuoloRigaSorgente,                // the row of the row set (int)
        RuoloTipoRiga,                    // 0 data row; group models add 1 group, 2 group footer
        RuoloStili,                       // the style names in force, strongest first (QStringList)
        RuoloTipoDato,                    // the column's TipoDato (int), which picks the cell's editor
        RuoloMaschera,                    // the column's maschera (QString)
        RuoloLookup,                      // the column's look-up (const LookupGriglia*), null when none
        RuoloAnteprima,                   // the row's preview text (QString), empty when none
        RuoloImmagine,                    // the number of the cell's picture (int), -1 when none
        RuoloCampo,                       // the column's field (QString)
    };

    explicit KvaRowSetModel(QObject* parent = nullptr);

    // The row set.
    void impostaRowSet(RowSet* rs);
    RowSet* rowSet() const { return rs_; }
    void sostituisci(RowSet nuovo);   // the bound row set takes `nuovo`; needs a bound row set
    // The bound row set takes `tutte` when its own rows, as read and with no
    // pending update, are the first rows of `tutte` (same columns, same
    // values): the rows held stay where they are, with the focus and the
    // selection on them, and the others arrive as rows inserted after them.
    // False, and `tutte` untouched, otherwise.
    bool estendi(RowSet&& tutte);
    void aggiorna();

    // Columns.
    void impostaColonne(std::vector<ColonnaGriglia> colonne);
    int aggiungiColonna(const ColonnaGriglia& colonna);
    void colonneAutomatiche();        // back to every row-set column
    // Headers of columns without a caption show the field names themselves
    // (the query builder's grids, whose columns are the user's own SQL)
    // instead of a caption read from them.
    void impostaNomiCampi(bool v) { nomiCampi_ = v; }
    // True while the model resets because its columns were defined anew (the
    // view then takes the columns' order, visibility and widths from them).
    bool colonneRidefinite() const { return ridefinite_; }
    const ColonnaGriglia& colonna(int c) const { return colonne_.at(size_t(c)); }
    const std::vector<ColonnaGriglia>& colonne() const { return colonne_; }
    // Changes one column's description (caption, format, sum, style...).
    void modificaColonna(int c, const std::function<void(ColonnaGriglia&)>& modifica);
    void impostaDidascalia(const QString& campo, const QString& didascalia);
    // Shows or hides one column: what its cells and caption show stays as it
    // was, so nothing of them is drawn or measured again.
    void impostaVisibilita(int c, bool visibile);
    int colonnaDi(const QString& campo) const;       // -1 when not shown
    int colonnaRowSet(int c) const;                  // -1 when the field is not in the row set
    TipoDato tipoColonna(int c) const;

    // Editing: a cell is editable when the grid is not read-only, its column is
    // editable and the callback (when set) allows it.
    void impostaSolaLettura(bool v) { solaLettura_ = v; }
    bool solaLettura() const { return solaLettura_; }
    void impostaModificabilita(std::function<bool(int riga, int colonna)> f) { modificabilita_ = std::move(f); }
    bool cellaModificabile(int riga, int colonna) const;
    // The flags every cell of the column has when they do not depend on its
    // row (a read-only grid, a column that is never edited); none otherwise.
    std::optional<Qt::ItemFlags> flagsColonna(int colonna) const;

    // Styles, by the names of the grid cell styles (core/Stili.h). For each
    // role the strongest style that sets it wins: the cell callback, then the
    // row callback, the column's style, and the alternating "Slate" rows.
    // An empty or unknown name counts as no style.
    void impostaStileCella(std::function<QString(int riga, int colonna)> f);
    void impostaStileRiga(std::function<QString(int riga)> f);
    void impostaRigheAlternate(bool v);
    // Gives the column shown for `campo` its picture (ColonnaGriglia::immagine)
    // picked from its row; with `soloIcona` its value is not written.
    void impostaIconaColonna(const QString& campo, std::function<int(int riga)> icona, bool soloIcona = true);
    QStringList stiliCella(int riga, int colonna) const;
    // While one lives the rows stay as they are (the grid measuring its
    // columns): each row's style is asked of the row callback once, not once
    // for each cell.
    class RigheFerme {
    public:
        explicit RigheFerme(const KvaRowSetModel& m);
        ~RigheFerme();
        RigheFerme(const RigheFerme&) = delete;
        RigheFerme& operator=(const RigheFerme&) = delete;

    private:
        const KvaRowSetModel& m_;
        bool prima_;
    };

    // Rows, through the row set's cached updates.
    void impostaNuovaRiga(std::function<void(RowSet&, int riga)> f) { nuovaRiga_ = std::move(f); }
    int aggiungiRiga();               // appends, fills the defaults; returns the row
    void eliminaRiga(int riga);
    QVariant valore(int riga, int colonna) const;
    // The typed or given value into a cell, as an edit would: false when the
    // cell is not editable or the value does not read as the column's type.
    bool impostaValore(int riga, int colonna, const QVariant& valore);

    // A value written by the window's own code (a computed amount, a key):
    // no editability check, no reading of text; the row is refreshed.
    void scrivi(int riga, const QString& campo, const QVariant& valore);
    // The window changed the row set directly: refresh one row (-1: all).
    void rigaCambiata(int riga = -1);

    // The values of one column over the given rows (all rows when empty) and their sum.
    QList<QVariant> valoriColonna(int colonna, const std::vector<int>& righe = {}) const;
    QVariant somma(int colonna, const std::vector<int>& righe = {}) const;
    QVariant sommaTutte(int colonna) const;   // all rows, cached until the data change
    QString testoSomma(int colonna, const QVariant& somma) const;

    void impostaTrascinabile(bool v) { trascinabile_ = v; }

    // A text field shown under each row, at most `righeMassime` lines of it
    // (an empty field: no preview; an empty name: none at all).
    void impostaAnteprima(const QString& campo, int righeMassime);
    QString anteprima(int riga) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // What a delegate asks of a cell at once (text, font, colours...): its
    // styles are read once for all the roles they give.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

signals:
    // A cell was edited, a row appended or deleted: the form's change handler.
    void datiModificati();
    // A cell took a new value as an edit (setData, impostaValore): its row and
    // field, after dataChanged and datiModificati. The handler of a typed
    // value listens here: dataChanged names the whole row, not the cell.
    void cellaModificata(int riga, const QString& campo);
    // A column's description changed through modificaColonna.
    void colonnaModificata(int colonna);

private:
    bool casella(int c) const;
    Qt::ItemFlags flagsDiBase() const;
    void ricalcolaColonne();
    void ridefinisci(const std::function<void()>& cambio);
    void invalidaCache();
    // The styles of stiliCella themselves, strongest first.
    struct StiliRisolti {
        std::array<const StileCella*, 4> stili{};
        int quanti = 0;
    };
    StiliRisolti stiliRisolti(int riga, int colonna) const;
    // Calls `stile` with each style name of the cell, strongest first.
    template <typename F>
    void perOgniStile(int riga, int colonna, F&& stile) const;
    QString stileDellaRiga(int riga) const;

    RowSet* rs_ = nullptr;
    mutable bool righeFerme_ = false;
    mutable QHash<int, QString> stiliRigheFerme_;
    std::vector<ColonnaGriglia> colonne_;
    bool automatiche_ = true;
    std::vector<int> indiciRs_;
    mutable std::vector<std::optional<TipoDato>> tipi_;
    mutable std::vector<std::optional<QVariant>> somme_;
    bool solaLettura_ = false;
    bool nomiCampi_ = false;
    bool trascinabile_ = false;
    bool righeAlternate_ = false;
    bool ridefinite_ = false;
    QString campoAnteprima_;
    int righeAnteprima_ = 0;
    std::function<bool(int, int)> modificabilita_;
    std::function<QString(int, int)> stileCella_;
    std::function<QString(int)> stileRiga_;
    std::function<void(RowSet&, int)> nuovaRiga_;
};
