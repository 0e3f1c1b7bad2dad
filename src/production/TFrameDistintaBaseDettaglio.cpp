#include "production/DistintaSupplementi.h"
#include "production/ModelloDistinta.h"
#include "production/TFrameDistintaBase.h"
#include "production/distinta.h"
#include "core/TMDPrincipale.h"
#include "db/Valori.h"
#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// The look-up cells of the tree: "Magazzino Di Linea" offers the line
// warehouses, "Classe Risorse" the machine classes allowed for the row's
// activity (none chosen is allowed). The code goes into the row.
class DettaglioDelegatoLookup : public QStyledItemDelegate {
public:
    DettaglioDelegatoLookup(ModelloDistinta* modello, QObject* parent)
        : QStyledItemDelegate(parent), modello_(modello) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opzioni,
                          const QModelIndex& indice) const override {
        const QString campo = campoDi(indice);
        if (campo != QLatin1String("magazzino") && campo != QLatin1String("classe_risorse"))
            return QStyledItemDelegate::createEditor(parent, opzioni, indice);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(campo == QLatin1String("magazzino") ? "cbMagazzinoDiLinea" : "cbClasseRisorse");
        Connection& db = ConnessionePrincipale();
        if (campo == QLatin1String("magazzino")) {
            riempi(combo, distinta::magazziniDiLinea(db), "codice_magazzino", {"nome_magazzino"});
        } else {
            combo->addItem(QString(), QVariant());
            const int riga = modello_->rigaDi(indice);
            riempi(combo, distinta::classiAmmesse(db, modello_->righe()->at(riga, "codice").asString()),
                   "codice_classe_risorsa", {"descrizione_classe_risorsa", "codice_risorsa_default"});
        }
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo) return QStyledItemDelegate::setEditorData(editor, indice);
        const QString codice = modello_->righe()->at(modello_->rigaDi(indice), campoDi(indice)).asString();
        combo->setCurrentIndex(std::max(0, combo->findData(codice)));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo) return QStyledItemDelegate::setModelData(editor, modello, indice);
        if (combo->currentIndex() >= 0) modello->setData(indice, combo->currentData(), Qt::EditRole);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opzione, indice);
        if (indice.column() != 0 || !modello_->righe()) return;
        const int icona = distinta::iconaNodo(*modello_->righe(), modello_->rigaDi(indice));
        if (icona < 0) return;
        opzione->icon = QApplication::style()->standardIcon(pixmapDi(icona));
        opzione->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    static QStyle::StandardPixmap pixmapDi(int icona) {
        switch (icona) {
        case distinta::IconaNonRilevabile: return QStyle::SP_MessageBoxWarning;
        case distinta::IconaSaltabile: return QStyle::SP_MediaSkipForward;
        case distinta::IconaContoLavoro: return QStyle::SP_DriveNetIcon;
        case distinta::IconaAcquistato: return QStyle::SP_FileIcon;
        case distinta::IconaProdotto: return QStyle::SP_DirIcon;
        default: return QStyle::SP_ComputerIcon;
        }
    }
    QString campoDi(const QModelIndex& indice) const {
        return modello_->colonne()[size_t(indice.column())].campo;
    }
    static void riempi(QComboBox* combo, const RowSet& righe, const char* codice, const QStringList& altre) {
        for (int i = 0; i < righe.rowCount(); ++i) {
            QStringList testo{righe.at(i, codice).asString()};
            for (const QString& c : altre)
                if (!righe.at(i, c).isNull()) testo << righe.at(i, c).asString();
            combo->addItem(testo.join(QStringLiteral(" - ")), righe.at(i, codice).asString());
        }
    }

    ModelloDistinta* modello_;
};

}  // namespace

void TFrameDistintaBase::creaLookup() {
    tlDistintaBase->setItemDelegate(new DettaglioDelegatoLookup(modello_, tlDistintaBase));
}

QString TFrameDistintaBase::testoDettaglioFase(int riga) const {
    Connection& db = ConnessionePrincipale();
    auto valore = [&](const char* campo) { return albero_.at(riga, campo).asString(); };
    QString testo = QStringLiteral("Fase %1 - %2\r%3\rTempo Setup: %4")
                        .arg(valore("fase"), valore("codice"), valore("descrizione"), valore("tempo_di_setup"));
    // A job-order tree has no article BOM id: no assembly cost there.
    const RowSet costi =
        tipo_ == distinta::DistintaArticolo && idDistinta_ != 0
            ? supplementiDistinta::CostiMontaggioFase(db, idDistinta_, albero_.at(riga, "fase").asInteger())
            : RowSet();
    if (!costi.isEmpty())
        testo += QStringLiteral("\rCosti Montaggio Complessivi: %1 - Tempo: %2")
                     .arg(costi.at(0, "costo").asString(), costi.at(0, "tempo").asString());
    return testo + QLatin1Char('\r') +
           distinta::testoDettaglioFase(distinta::classiAmmesse(db, valore("codice")),
                                        distinta::profiliAmmessi(db, valore("codice")));
}

QString TFrameDistintaBase::testoDettaglioArticolo(int riga) const {
    const QVariant rev = albero_.value(riga, "revisione");
    const int revisione = valori::nullo(rev) ? -1 : Campo(rev).asInteger();
    const RowSet articolo =
        distinta::dettaglioArticolo(ConnessionePrincipale(), albero_.at(riga, "codice").asString(), revisione);
    return QStringLiteral("Articolo %1 Rev. %2\r%3\r%4")
        .arg(albero_.at(riga, "codice").asString(), albero_.at(riga, "revisione1").asString(),
             albero_.at(riga, "descrizione").asString(), distinta::testoDettaglioArticolo(articolo));
}
