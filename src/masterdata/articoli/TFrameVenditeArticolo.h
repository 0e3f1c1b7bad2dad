#pragma once
#include "db/RowSet.h"
#include "masterdata/articoli/VenditeArticolo.h"
#include <QWidget>
#include <functional>

class Connection;
class KvaGriglia;
class TFrameNavBarGriglia;
namespace gestione { struct ParteSalvataggio; }

// The article window's page "Amministrazione/Vendite": the window's
// "Amministrazione" group (bound by the window to the article row) on top,
// and below it the price lists valid today ("Listini in vigore") with the
// article's price breaks of the focused list beside them, edited in the
// window's cache and written by the article's save.
//
// The rules without widgets are in VenditeArticolo.h.
class TFrameVenditeArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameVenditeArticolo(QWidget* parent = nullptr);
    ~TFrameVenditeArticolo() override;

    // The window's group of fiscal and accounting fields goes at the top.
    void impostaAmministrazione(QWidget* gruppo);
    // The code a new row takes.
    void impostaCodiceArticolo(std::function<QString()> codice) { codiceArticolo_ = std::move(codice); }

    // Reads the lists valid today again (window creation and lookup refresh);
    // the article's rows, pending ones included, stay.
    void ricaricaListini(Connection& db);
    // Opens the rows of the article when they are not open.
    void apri(const QString& codiceArticolo);
    // Drops the rows (another article is loaded).
    void chiudi();
    bool aperti() const { return prezzi_.aperti(); }

    // "Aggiungi": a new break in the focused list; refused with a message
    // when no list is valid today.
    void Aggiungi();
    // The Delete key on a price cell empties it.
    void svuotaPrezzo();

    // The part "prezzi_vendita" of the article's save.
    gestione::ParteSalvataggio parteSalvataggio();

    RowSet& ListiniValidi() { return listiniValidi_; }
    // The rows of the focused list; nullptr while the rows are closed or no list is valid.
    RowSet* PrezziListino() const;
    venditeArticolo::PrezziVendita& Prezzi() { return prezzi_; }

    KvaGriglia* gridListiniVendita;                        // "Listini in vigore"
    KvaGriglia* gridListinoVendita;                        // the focused list's breaks
    TFrameNavBarGriglia* FrameNavBarArticoliListinoVendite;

signals:
    // Every change of a price row by the user.
    void modificato();

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void mostraListino(int riga);
    void aggiornaPrezzi();

    RowSet listiniValidi_;
    venditeArticolo::PrezziVendita prezzi_;
    std::function<QString()> codiceArticolo_;
};
