/*
 * Shows the availability and allocation of one machine on twelve month calendars and writes
 * availability for a machine or a whole class. The tree nodes carry their code and a class/machine
 * flag as item data, and the current node decides what is loaded and what is written. Selecting a
 * machine or changing the year leads to CaricaCalendario; both editing commands pass through
 * chiediEScrivi, which asks the shared dialog, writes and reloads. On a change of year impostaAnno
 * has to run before CaricaCalendario, so that the calendars stand on the year whose days are
 * filled in.
 */
#include "planning/scheduling/TFormAllocazioneDisponibilitaRisorse.h"
#include "core/KvaMessageDialog.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "planning/scheduling/Occupazione.h"
#include "planning/scheduling/TFormAssegnaDisponibilita.h"
#include "planning/scheduling/TNewKvaCalendar.h"
#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// The year is set and the months are laid out before the signals are connected, so building the
// window starts no calendar load; the months get figures only once a machine node becomes current.
TFormAllocazioneDisponibilitaRisorse::TFormAllocazioneDisponibilitaRisorse(QWidget* owner) : TFormKanvatra(owner) {
    setObjectName("FormAllocazioneDisponibilitaRisorse");
    setWindowTitle("Allocazione Disponibilità Risorse");
    auto* barra = addToolBar("Anno");
    barra->setObjectName("barAnno");
    barra->setMovable(false);
    barra->addWidget(new QLabel("Anno ", barra));
    editAnno = new QSpinBox(barra);
    editAnno->setObjectName("editAnno");
    editAnno->setRange(1900, 2199);
    editAnno->setValue(ConnessionePrincipale().oggi().year());
    barra->addWidget(editAnno);

    auto* divisore = new QSplitter(Qt::Horizontal, this);
    auto* sinistra = new QWidget(divisore);
    auto* ls = new QVBoxLayout(sinistra);
    ls->setContentsMargins(0, 0, 0, 0);
    editFiltro = new QLineEdit(sinistra);
    editFiltro->setObjectName("editFiltro");
    tvRisorse = new QTreeWidget(sinistra);
    tvRisorse->setObjectName("tvRisorse");
    tvRisorse->setHeaderHidden(true);
    tvRisorse->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* modifica = new QAction("Modifica Disponibilità", tvRisorse);
    modifica->setObjectName("actModificaDisponibilita");
    tvRisorse->addAction(modifica);
    ls->addWidget(editFiltro);
    ls->addWidget(tvRisorse);
    pannelloMesi_ = new QWidget(divisore);
    pannelloMesi_->setObjectName("pnlMesi");
    // Resizes of this panel reach disponiMesi through eventFilter. It dereferences all twelve
    // calendars and labels, so both arrays must be filled before the panel is first shown.
    pannelloMesi_->installEventFilter(this);
    for (int m = 0; m < 12; ++m) {
        mesi_[size_t(m)] = new TNewKvaCalendar(pannelloMesi_);
        mesi_[size_t(m)]->setObjectName(QStringLiteral("calMese%1").arg(m + 1));
        etichette_[size_t(m)] = new QLabel(pannelloMesi_);
        auto* cal = mesi_[size_t(m)];
        // m is captured by value and counts from 0, while ModificaGiorno takes months from 1. Only
        // the day number is passed on: month and year come from the calendar's position and from
        // editAnno.
        connect(cal, &QCalendarWidget::activated, this, [this, m](QDate d) {
            eseguiGestito([this, m, d] { ModificaGiorno(m + 1, d.day()); });
        });
    }
    divisore->addWidget(sinistra);
    divisore->addWidget(pannelloMesi_);
    divisore->setStretchFactor(1, 1);
    divisore->setSizes({260, 1000});
    setCentralWidget(divisore);
    impostaAnno(editAnno->value());

    connect(modifica, &QAction::triggered, this, [this] { eseguiGestito([this] { ModificaDisponibilita(); }); });
    connect(editFiltro, &QLineEdit::textChanged, this, [this](const QString& t) { Filtra(t); });
    connect(tvRisorse, &QTreeWidget::currentItemChanged, this, [this] { eseguiGestito([this] { CaricaCalendario(); }); });
    connect(editAnno, &QSpinBox::valueChanged, this, [this](int anno) {
        eseguiGestito([this, anno] {
            impostaAnno(anno);
            CaricaCalendario();
        });
    });
    resize(1300, 800);
    CaricaAlbero();
}

// Classes come out with image_index 0 and machines with 1, and a machine finds its class by
// comparing keys: class 10 has the reference "C10.10", which is also the parent key of its
// machines. A machine with no class gets the parent key "C.", the reference of the fixed NON
// ASSEGNATA row. Both sides are cut to 30 characters, so they must be built alike. The LEFT JOIN
// gives a machine in several classes one node under each of them.
void TFormAllocazioneDisponibilitaRisorse::CaricaAlbero() {
    const RowSet r = ConnessionePrincipale().query(
        "SELECT left('C' || c.codice_classe_risorsa || '.' || c.codice_classe_risorsa, 30) AS codice_riferimento,"
        "       left('C' || c.codice_classe_risorsa, 30) AS codice_padre,"
        "       'C' || c.codice_classe_risorsa AS codice_risorsa_tecnologica,"
        "       c.descrizione_classe_risorsa AS descrizione_risorsa_tecnologica, 0 AS image_index"
        " FROM classi_risorse_tecnologiche c"
        " UNION ALL"
        " SELECT 'C.', 'C', 'C', 'NON ASSEGNATA', 0"
        " UNION ALL"
        " SELECT left('C' || r.codice_risorsa_tecnologica || '.C' || coalesce(x.codice_classe_risorsa, ''), 30),"
        "        left('C' || coalesce(x.codice_classe_risorsa, '') || '.' || coalesce(x.codice_classe_risorsa, ''), 30),"
        "        r.codice_risorsa_tecnologica, r.descrizione_risorsa_tecnologica, 1"
        " FROM risorse_tecnologiche r"
        "   LEFT JOIN risorse_tecnologiche_x_classi x USING (codice_risorsa_tecnologica)"
        " ORDER BY 2, 3");
    // Without the block, clearing the tree could emit currentItemChanged and start a calendar load
    // on a half-built tree.
    tvRisorse->blockSignals(true);
    tvRisorse->clear();
    QHash<QString, QTreeWidgetItem*> nodi;
    QList<std::pair<QString, QTreeWidgetItem*>> figli;
    for (int i = 0; i < r.rowCount(); ++i) {
        auto* nodo = new QTreeWidgetItem({r.value(i, "descrizione_risorsa_tecnologica").toString()});
        nodo->setData(0, RuoloRiferimento, r.value(i, "codice_riferimento"));
        nodo->setData(0, RuoloRisorsa, r.value(i, "codice_risorsa_tecnologica"));
        nodo->setData(0, RuoloImmagine, r.value(i, "image_index"));
        if (r.value(i, "image_index").toInt() == 0) {
            tvRisorse->addTopLevelItem(nodo);
            nodi.insert(r.value(i, "codice_riferimento").toString(), nodo);
        } else {
            figli.append({r.value(i, "codice_padre").toString(), nodo});
        }
    }
    // Machines are attached after all rows are read, so the result does not depend on a class row
    // coming before its machines. A node whose parent key is unknown belongs to no tree yet and is
    // deleted here.
    for (auto& [padre, nodo] : figli) {
        if (QTreeWidgetItem* p = nodi.value(padre)) p->addChild(nodo);
        else delete nodo;
    }
    tvRisorse->blockSignals(false);
}

void TFormAllocazioneDisponibilitaRisorse::PosizionaSuRisorsa(const QString& risorsa) {
    eseguiGestito([&] {
        for (QTreeWidgetItemIterator it(tvRisorse); *it; ++it) {
            // Class nodes are skipped even if their code equals the one sought, because their
            // stored code has a "C" in front and could coincide with a machine code.
            if ((*it)->data(0, RuoloImmagine).toInt() > 0 && (*it)->data(0, RuoloRisorsa).toString() == risorsa) {
                // With signals blocked the months load once, through the explicit call below. That
                // call also reloads when the machine was already current, a case in which
                // currentItemChanged would not fire. If no node matches, selection and months stay
                // as they are.
                tvRisorse->blockSignals(true);
                tvRisorse->setCurrentItem(*it);
                tvRisorse->blockSignals(false);
                CaricaCalendario();
                return;
            }
        }
    });
}

// With no current node, or with a class, it returns early and the months keep the last machine
// shown, whose code stays in risorsaMostrata_.
void TFormAllocazioneDisponibilitaRisorse::CaricaCalendario() {
    QTreeWidgetItem* nodo = tvRisorse->currentItem();
    if (!nodo || nodo->data(0, RuoloImmagine).toInt() <= 0) return;
    risorsaMostrata_ = nodo->data(0, RuoloRisorsa).toString();
    // Only the days returned by the query are written below, so the figures of the previous
    // machine or year must be cleared first.
    for (TNewKvaCalendar* m : mesi_) m->Azzera();
    for (const occupazione::GiornoCalendario& g :
         occupazione::DisponibilitaAnno(ConnessionePrincipale(), risorsaMostrata_, editAnno->value()))
        mesi_[size_t(g.data.month() - 1)]->ImpostaSecondi(g.data.day(), g.secondiDisponibilita, g.secondiOccupazione);
}

// Proposes the whole current year as given by the connection's today, whatever year editAnno
// shows; the user can change both dates in the dialog.
void TFormAllocazioneDisponibilitaRisorse::ModificaDisponibilita() {
    const int anno = ConnessionePrincipale().oggi().year();
    chiediEScrivi(tvRisorse->currentItem(), QDate(anno, 12, 31), QDate(anno, 1, 1));
}

// First and last day are the same date, in the year on display. The target is the tree's current
// node, so with a class selected the day is written for the class.
void TFormAllocazioneDisponibilitaRisorse::ModificaGiorno(int mese, int giorno) {
    const QDate d(editAnno->value(), mese, giorno);
    chiediEScrivi(tvRisorse->currentItem(), d, d);
}

// Note the parameter order: last day first, as in ChiediDisponibilita. Any result other than
// EsitoOk leaves the database untouched. An error thrown by the write also skips the reload, so
// callers run this inside eseguiGestito.
void TFormAllocazioneDisponibilitaRisorse::chiediEScrivi(QTreeWidgetItem* nodo, const QDate& ultimo,
                                                         const QDate& primo) {
    if (!nodo) return;
    const bool macchina = nodo->data(0, RuoloImmagine).toInt() > 0;
    const QString codice = nodo->data(0, RuoloRisorsa).toString();
    TFormAssegnaDisponibilita* dlg = FormAssegnaDisponibilita();
    if (dlg->ChiediDisponibilita(macchina ? 1 : 0, codice, ultimo, primo) != KvaMessageDialog::EsitoOk) return;
    occupazione::Disponibilita d;
    d.classe = !macchina;
    // Class codes are stored in the tree with a leading "C" that the tables do not have: "C10" is
    // passed on as "10". Machine codes go through unchanged.
    d.codice = macchina ? codice : codice.mid(1);
    d.dal = dlg->Dal();
    d.al = dlg->Al();
    d.giorni = dlg->Giorni();
    d.ore = dlg->AssegnaOre();
    d.turni = dlg->Turni();
    occupazione::ScriviDisponibilita(ConnessionePrincipale(), d);
    CaricaCalendario();
}

// Matches any part of the machine description, ignoring case. Class nodes stay visible even when
// all their machines are hidden, and an empty text shows every machine again.
void TFormAllocazioneDisponibilitaRisorse::Filtra(const QString& testo) {
    for (int i = 0; i < tvRisorse->topLevelItemCount(); ++i) {
        QTreeWidgetItem* classe = tvRisorse->topLevelItem(i);
        for (int j = 0; j < classe->childCount(); ++j) {
            QTreeWidgetItem* m = classe->child(j);
            m->setHidden(!testo.isEmpty() && !m->text(0).contains(testo, Qt::CaseInsensitive));
        }
    }
}

void TFormAllocazioneDisponibilitaRisorse::impostaAnno(int anno) {
    const QLocale locale;
    for (int m = 1; m <= 12; ++m) {
        mesi_[size_t(m - 1)]->ImpostaMese(anno, m);
        etichette_[size_t(m - 1)]->setText(locale.standaloneMonthName(m, QLocale::LongFormat));
    }
    disponiMesi();
}

// Four columns by three rows, with k running along the rows. For a panel of 1000 x 650 each
// calendar is 240 x 200; June (k = 5, i = 1, j = 1) goes to left 255, top 230, and its label to
// 260, 215, in the 15 pixels kept free above each row. The lower limit of 1 keeps sizes positive
// when the panel is very small.
void TFormAllocazioneDisponibilitaRisorse::disponiMesi() {
    const int W = pannelloMesi_->width();
    const int H = pannelloMesi_->height();
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            const int k = i + 4 * j;
            const int top = j * ((H - 50) / 3 + 15) + 15;
            const int left = i * ((W - 40) / 4 + 5) + 10;
            mesi_[size_t(k)]->setGeometry(left, top, std::max((W - 40) / 4, 1), std::max((H - 50) / 3, 1));
            etichette_[size_t(k)]->setGeometry(left + 5, top - 15, 150, 14);
        }
}

// The resize is only observed: the event still goes to the base class and on to the panel.
bool TFormAllocazioneDisponibilitaRisorse::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == pannelloMesi_ && evento->type() == QEvent::Resize) disponiMesi();
    return TFormKanvatra::eventFilter(oggetto, evento);
}

// Closing only hides the window, so its tree, year and selected machine are still there when it is
// shown again.
void TFormAllocazioneDisponibilitaRisorse::closeEvent(QCloseEvent* e) {
    e->ignore();
    hide();
}
