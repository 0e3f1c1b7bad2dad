#pragma once
#include <QGridLayout>
#include <QLabel>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Connection;
class Legame;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QLineEdit;

// The edits every window of a subject builds the same way: a caption beside
// its editor, text kept in capitals, masks that explain a refusal, e-mails
// and sites pasted with their prefix.
namespace soggetti::campi {

// Label and editor side by side in a grid, two pairs per line (`col` 0 or 1).
template <class W>
W* campo(QGridLayout* g, QWidget* parent, const char* nome, const QString& etichetta, int riga, int col,
         QLabel** l = nullptr) {
    auto* w = new W(parent);
    w->setObjectName(nome);
    auto* label = new QLabel(etichetta, parent);
    label->setBuddy(w);
    g->addWidget(label, riga, col * 2);
    g->addWidget(w, riga, col * 2 + 1);
    if (l) *l = label;
    return w;
}

// A check box in the editors' column of the grid.
QCheckBox* casella(QGridLayout* g, QWidget* parent, const char* nome, const QString& testo, int riga, int col);

// The column is stored in capitals, however typed; the edit shows what was typed.
Legame& maiuscolo(Legame& legame);

// Characters the mask refuses are not taken; with a message, the user is told why.
void maschera(QLineEdit* edit, const QString& regola, const QString& messaggio = {});

// The edit drops a leading `prefisso` (exact case) when its value is
// confirmed; the binding stores what the edit then shows.
void togliPrefisso(QLineEdit* edit, const QString& prefisso);

// The VAT number with its country prefix in front of it, under one caption
// "Partita IVA", at (riga, col) of the grid, bound to prefisso_piva and
// partita_iva: the prefix letters only in capitals, the number digits only.
struct CampiPartitaIva {
    QLineEdit* prefisso;
    QLineEdit* numero;
};
CampiPartitaIva partitaIva(QGridLayout* g, QWidget* parent, LegameCampi& legami, int riga, int col);

// The payment look-ups of a subject: the terms by their code, the methods
// with their description.
std::shared_ptr<ListaLookup> listaTerminiPagamento(Connection& db);
std::shared_ptr<ListaLookup> listaModalitaPagamento(Connection& db);

}  // namespace soggetti::campi
