#pragma once
#include "db/RowSet.h"
#include <QWidget>
#include <functional>

class Connection;
class KvaGriglia;
class TFrameNavBarGriglia;
namespace gestione { struct ParteSalvataggio; }

// The article's attribute values on the page "Attributi E Preformatura": a
// grid over the in-memory table (attribute chosen from the catalogue,
// description and unit read only, value typed), rows appended at the end,
// and the bar with "Carica Attributi Categoria". The window tells it the
// article and the category; the frame keeps the attributes-modified flag and
// gives the window its part of the save.
class TFrameAttributiArticolo : public QWidget {
    Q_OBJECT
public:
    explicit TFrameAttributiArticolo(QWidget* parent = nullptr);
    ~TFrameAttributiArticolo() override;

    // The saved values of the article are read into the table; the flag is cleared.
    void carica(Connection& db, const QString& codiceArticolo);
    // Empties the table (a new article, a load); the flag is cleared.
    void svuota();
    // True once the table holds the article's rows: after carica, and after a
    // category filled it (a new article), so the page does not read the saved
    // rows over what is being entered.
    bool caricato() const { return caricato_; }
    // The category editor's text, asked by "Carica Attributi Categoria" and
    // by a new article's category change.
    void impostaCategoria(std::function<QString()> categoria) { categoria_ = std::move(categoria); }
    void impostaCodiceArticolo(std::function<QString()> codice) { codiceArticolo_ = std::move(codice); }
    // A category chosen while a new article is entered: its mandatory attributes.
    void categoriaCambiata(Connection& db);
    // "Carica Attributi Categoria".
    void caricaAttributiCategoria(Connection& db);
    // Re-reads the catalogue of attributes (F5).
    void ricaricaCatalogo(Connection& db);
    // The catalogue the attribute cell chooses from (read on first use).
    const RowSet& catalogo();

    bool modificati() const { return modificati_; }
    void azzeraModificati() { modificati_ = false; }
    RowSet& attributi() { return attributi_; }
    // The part of the article's save (SalvaAttributi with the flag); its
    // `annulla` reads the saved values again when the table had been read.
    gestione::ParteSalvataggio parteSalvataggio();

    KvaGriglia* gridAttributi;           // "gridAttributi"
    TFrameNavBarGriglia* navBarAttributi; // "navBarAttributi"
    QAction* actCaricaAttributiCategoria;

signals:
    // Every change of a row by the user (insert, edit, delete, load of a category).
    void modificato();

private:
    QString codiceArticolo() const;
    void tabellaCambiata();
    void segnaModificati();
    // Rows whose attribute changed get the catalogue's description, unit and flag.
    void allineaRighe(int da, int a);

    RowSet attributi_;
    RowSet catalogo_;
    std::function<QString()> categoria_;
    std::function<QString()> codiceArticolo_;
    bool modificati_ = false;
    bool caricato_ = false;
    bool catalogoLetto_ = false;
    bool allineando_ = false;
};
