#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include "core/controlli/TendinaColonne.h"
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KvaEditData;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class RowSet;

// The options of one binding of a widget to a column, returned by reference
// so that they chain: legami.decimale(editPrezzo, "prezzo", "#,##0.00").larghezzaCaratteri(12);
class Legame {
public:
    enum class Tipo { Testo, TestoLungo, Decimale, Data, Booleano, Lookup };

    // What an empty widget stores: true NULL, false the empty value of the
    // type ('' for text, 0 for decimals; a date and a look-up have none, so
    // an empty date is refused and the combo offers no empty entry).
    // Defaults: NULL for decimals, dates and look-ups; for text, NULL when
    // the column was NULL as loaded, else '' (so an untouched NULL stays NULL
    // and a cleared text stays a text).
    Legame& vuotoNullo(bool nullo = true);
    // A minimum width that shows n characters of the widget's font.
    Legame& larghezzaCaratteri(int n);
    // The longest text the column takes; it also sets the width (up to 30 characters).
    Legame& lunghezzaMassima(int n);
    // The value shown from the value stored and back (a multiplier stored as
    // 1/N and shown as N). NULL is passed to the functions too.
    Legame& convertitore(std::function<QVariant(const QVariant&)> mostrato,
                         std::function<QVariant(const QVariant&)> memorizzato);
    // While the function returns a text the widget is read-only, and an
    // attempt to change it shows that text.
    Legame& bloccato(std::function<QString()> motivo);
    // A look-up's drop-down lists these fields of its list under their
    // captions (tendinaColonne); the first is the box's own text.
    Legame& colonne(std::vector<tendinaColonne::Colonna> colonne);

    Tipo tipo() const { return tipo_; }
    QWidget* widget() const { return widget_; }
    const QString& colonna() const { return colonna_; }
    // Why the widget is locked now; empty when it is free.
    QString motivoBlocco() const;
    // Text typed and not yet written to the row (decimals and dates).
    bool inModifica() const { return sessione_; }

private:
    friend class LegameCampi;
    Legame(LegameCampi* legami, Tipo tipo, QWidget* widget, QString colonna);

    LegameCampi* legami_;
    Tipo tipo_;
    QPointer<QWidget> widget_;
    QString colonna_;
    QString formato_;                       // decimals: the display mask
    std::shared_ptr<ListaLookup> lista_;    // look-ups
    std::vector<tendinaColonne::Colonna> colonne_;   // look-ups: the drop-down's columns
    std::optional<bool> vuotoNullo_;
    std::function<QVariant(const QVariant&)> mostrato_;
    std::function<QVariant(const QVariant&)> memorizzato_;
    std::function<QString()> motivo_;
    bool sessione_ = false;        // an edit has started since the last load or commit
    bool riempito_ = false;        // look-ups: the combo holds the list
    bool nulloAlCaricamento_ = true;
    bool provvisoriaAlCaricamento_ = false;   // the row held the placeholder key when loaded
};

// Binds the widgets of a form to the columns of one row of a RowSet (the
// header row of a document, row 0 by default). Loading shows the row in the
// widgets without any change signal; a user edit writes into the row set
// (RowSet::setValue, so the row becomes Modified) and emits modificato(),
// which the form turns into its unsaved-changes flag.
//
// When the value reaches the row:
//  - text and check boxes and combos: at each change;
//  - decimals and dates: when the edit is left, Return is pressed, a date is
//    picked from the calendar or confermaEditorAttivo() runs; text that does
//    not read as a number or date is refused and the widget shows the stored
//    value again.
// modificato() is emitted once per edit: at the first keystroke of a text,
// decimal or date (then again only after the edit is committed or the row
// reloaded), at each choice of a combo or click of a check box.
//
// A change made to a bound widget by code (setText, setChecked) outside
// carica() counts as an edit. Without a row, edits are ignored.
//
// A text column holding the placeholder key of a new record ("999999999")
// shows empty; what is typed replaces it, and emptying the field puts the
// placeholder back, so the save still draws the key.
class LegameCampi : public QObject {
    Q_OBJECT
public:
    explicit LegameCampi(QObject* parent = nullptr);
    ~LegameCampi() override;

    // The row the widgets show; call carica() after.
    void impostaRowSet(RowSet* righe, int riga = 0);
    RowSet* rowSet() const { return righe_; }
    int riga() const { return riga_; }
    bool haRiga() const;

    Legame& testo(QLineEdit* edit, const QString& colonna, QLabel* etichetta = nullptr);
    Legame& testoLungo(QPlainTextEdit* edit, const QString& colonna, QLabel* etichetta = nullptr);
    // `formato` is a number mask ("#,##0.00", formati::mascheraValuta()); empty shows the value as stored.
    Legame& decimale(QLineEdit* edit, const QString& colonna, const QString& formato, QLabel* etichetta = nullptr);
    Legame& data(KvaEditData* edit, const QString& colonna, QLabel* etichetta = nullptr);
    Legame& booleano(QCheckBox* box, const QString& colonna);
    Legame& lookup(QComboBox* combo, const QString& colonna, std::shared_ptr<ListaLookup> lista,
                   QLabel* etichetta = nullptr);

    // Row -> widgets, silently (empty widgets when there is no row); pending
    // typed text is dropped and locks are evaluated again.
    void carica();
    // Writes the text being typed (decimals and dates) into the row; a form
    // calls it before a save. False when a text was refused.
    bool confermaEditorAttivo();
    bool caricando() const { return caricando_; }
    // Every bound widget; a locked widget stays read-only when this is lifted.
    void impostaSolaLettura(bool solaLettura);
    bool solaLettura() const { return solaLettura_; }
    // Asks every lock again (after a change that may lock or free fields).
    void aggiornaBlocchi();
    // Re-reads every look-up list bound here (F5); the combos keep their values.
    void ricaricaListe();

    Legame* legameDi(const QWidget* widget) const;
    const std::vector<std::unique_ptr<Legame>>& legami() const { return legami_; }

signals:
    void modificato();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    friend class Legame;
    Legame& aggiungi(Legame::Tipo tipo, QWidget* widget, const QString& colonna, QLabel* etichetta);
    void collega(Legame& l);
    void osserva(Legame& l, QWidget* destinatario);
    void registra(Legame& l, QWidget* widget);

    QVariant valoreRiga(const Legame& l) const;
    QVariant mostrato(const Legame& l) const;
    void mostra(Legame& l);
    void mostraDecimale(Legame& l, bool perModifica);
    void riempiCombo(Legame& l);
    void selezionaCodice(Legame& l);
    void widgetCambiato(Legame& l);
    void iniziaModifica(Legame& l);
    bool conferma(Legame& l);
    bool confermaDecimale(Legame& l);
    bool confermaData(Legame& l);
    bool scrivi(Legame& l, const QVariant& valoreMostrato);
    void applicaSolaLettura(Legame& l);
    bool tentativoBloccato(Legame& l, QEvent* evento);
    void applicaLarghezza(Legame& l, int caratteri);

    RowSet* righe_ = nullptr;
    int riga_ = 0;
    bool caricando_ = false;
    int interno_ = 0;   // > 0 while the widgets are written by this class
    bool solaLettura_ = false;
    std::vector<std::unique_ptr<Legame>> legami_;
    QHash<const QObject*, Legame*> perOggetto_;   // widget (or the date's line edit) -> binding
};
