/*
 * Lists the *.pl files of one folder, keeps that list in step with the folder through a file
 * system watcher, and lets a file be dragged out by its plain name. ImpostaCartella stores the
 * folder, points the watcher at it and lists again; a directory change also lists again unless the
 * watch is paused. SospendiControllo takes the folder off the watcher, so it has to be followed by
 * RiprendiControllo, which puts it back and catches up. PercorsoFile turns a dragged name back
 * into a path.
 */
#include "shipping/picking/TFramePrelieviFile.h"

#include "core/TMDPrincipale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QMimeData>
#include <QVBoxLayout>

namespace {

// The list drags the plain name of its focused file.
class ListaFilePrelievi : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {TFramePrelieviFile::MimeFile}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& elementi) const override {
        // Qt starts no drag when the mime data is null.
        if (elementi.isEmpty()) return nullptr;
        auto* dati = new QMimeData;
        dati->setData(TFramePrelieviFile::MimeFile, elementi.first()->text().toUtf8());
        return dati;
    }
};

const QString prelieviFiltro = QStringLiteral("*.pl");

}  // namespace

// An empty variable counts as unset. A program in /opt/kva/bin gives /opt/kva/files.
QString TFramePrelieviFile::CartellaPredefinita() {
    const QString daAmbiente = qEnvironmentVariable("KVA_CARTELLA_FILE_PRELIEVI");
    if (!daAmbiente.isEmpty()) return QDir::cleanPath(daAmbiente);
    const QString programma =
        MDPrincipale ? MDPrincipale->PercorsoEseguibile : QCoreApplication::applicationDirPath();
    return QDir::cleanPath(QDir(programma).filePath("../files"));
}

TFramePrelieviFile::TFramePrelieviFile(QWidget* parent) : QWidget(parent) {
    setObjectName("FramePrelieviFile");
    lista_ = new ListaFilePrelievi(this);
    lista_->setObjectName("gridPrelievi");
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->setDragEnabled(true);
    lista_->setDragDropMode(QAbstractItemView::DragOnly);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lista_);
    controllo_ = new QFileSystemWatcher(this);
    connect(controllo_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!sospeso_) ElencaFilePrelievi();
    });
    // Comes last because it uses both lista_ and controllo_.
    ImpostaCartella(CartellaPredefinita());
}

void TFramePrelieviFile::ImpostaCartella(const QString& cartella) {
    cartella_ = QDir::cleanPath(cartella);
    osserva();
    ElencaFilePrelievi();
}

void TFramePrelieviFile::osserva() {
    // The guard avoids Qt's warning about removing an empty list of paths.
    if (!controllo_->directories().isEmpty()) controllo_->removePaths(controllo_->directories());
    // A missing folder is not watched; once created, it needs another ImpostaCartella or
    // RiprendiControllo.
    if (!sospeso_ && QDir(cartella_).exists()) controllo_->addPath(cartella_);
}

QString TFramePrelieviFile::PercorsoFile(const QString& nome) const {
    // The name must stay inside the folder: "a.PL" passes, "../a.pl" fails on its slash.
    if (cartella_.isEmpty() || nome.isEmpty() || nome == "." || nome == ".." || nome.contains(u'/') ||
        nome.contains(u'\\') || !nome.endsWith(".pl", Qt::CaseInsensitive))
        return {};
    return QDir(cartella_).filePath(nome);
}

void TFramePrelieviFile::ElencaFilePrelievi() {
    // Taken before clear(), which loses the selection. If that file is gone, the first row becomes
    // current.
    const QString corrente = FileCorrente();
    lista_->clear();
    const QStringList nomi = QDir(cartella_).entryList({prelieviFiltro}, QDir::Files, QDir::Name);
    lista_->addItems(nomi);
    const auto trovati = lista_->findItems(corrente, Qt::MatchExactly);
    if (!trovati.isEmpty()) lista_->setCurrentItem(trovati.first());
    else if (lista_->count() > 0) lista_->setCurrentRow(0);
    emit elencoAggiornato();
}

void TFramePrelieviFile::SospendiControllo() {
    // Set before osserva(), which reads it to decide whether to watch.
    sospeso_ = true;
    osserva();
}

void TFramePrelieviFile::RiprendiControllo() {
    sospeso_ = false;
    osserva();
    // Whatever changed while the watch was off.
    ElencaFilePrelievi();
}

QStringList TFramePrelieviFile::FileElencati() const {
    QStringList nomi;
    for (int i = 0; i < lista_->count(); ++i) nomi << lista_->item(i)->text();
    return nomi;
}

QString TFramePrelieviFile::FileCorrente() const {
    const QListWidgetItem* corrente = lista_->currentItem();
    return corrente ? corrente->text() : QString();
}
