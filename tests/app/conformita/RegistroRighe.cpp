/*
 * Collects the conformance rows the tests run through. Rows of commands and states arrive as
 * functions, kept in one shared registry, and are built only when righeComandi or righeStati calls
 * them; rows of kinds come from a fixed list of subsystem functions. The helpers at the end make
 * the statements that stand for another station's write.
 */
#include "app/conformita/RigheConformita.h"
#include "db/TipoDocumento.h"
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct Registro {
    QList<std::function<QList<RigaComando>()>> comandi;
    QList<std::function<QList<RigaStato>()>> stati;
};
// Built at its first use: the files that register rows are initialised in
// no fixed order.
Registro& registro() {
    static Registro r;
    return r;
}

}  // namespace

RegistraRigheConformita::RegistraRigheConformita(std::function<QList<RigaComando>()> comandi,
                                                 std::function<QList<RigaStato>()> stati) {
    // An empty function is skipped, since calling it later would throw std::bad_function_call; a
    // file with no states may leave `stati` out.
    if (comandi) registro().comandi << comandi;
    if (stati) registro().stati << stati;
}

QList<RigaComando> righeComandi() {
    QList<RigaComando> righe;
    for (const auto& f : registro().comandi) righe += f();
    return righe;
}

QList<RigaStato> righeStati() {
    QList<RigaStato> righe;
    for (const auto& f : registro().stati) righe += f();
    return righe;
}

namespace {

std::function<void(Connection&, const Params&)> scriveConSql(const QString& colonna, const QString& sql) {
    return [colonna, sql](Connection& db, const Params& chiave) {
        // The assertion returns from this lambda only, so the caller goes on after a failure.
        ASSERT_GE(db.exec(SqlDinamico(sql), {{"id", chiave.valore(colonna)}}), 1) << sql.toStdString();
    };
}

}  // namespace

std::function<void(Connection&, const Params&)> scriveSulDocumento(const QString& colonna, const char* sql) {
    return scriveConSql(colonna, QString::fromUtf8(sql));
}

std::function<void(Connection&, const Params&)> toccaUnaRiga(const QString& colonna, const QString& tabella,
                                                            const QString& rigaChiave) {
    return scriveConSql(colonna, QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = :id AND %3 ="
                                                " (SELECT %3 FROM %1 WHERE %2 = :id ORDER BY %3 LIMIT 1 FOR UPDATE)")
                                     .arg(tabella, colonna, rigaChiave));
}

QList<RigaConformita> righeConformitaTipi() {
    QList<RigaConformita> righe;
    for (const auto& parte : {righeConformitaVendite, righeConformitaSpedizioni, righeConformitaFatturazione,
                              righeConformitaAcquisti, righeConformitaProduzione, righeConformitaMagazzino,
                              righeConformitaQualita, righeConformitaManutenzione, righeConformitaPianificazione,
                              righeConformitaAnagrafiche, righeConformitaRisorse})
        righe += parte();
    return righe;
}

RigaConformita rigaConformitaDi(const TipoDocumento& tipo) {
    // The whole table is built again at each call, and the match is returned as a copy.
    for (const RigaConformita& r : righeConformitaTipi())
        if (r.tipo == tipo.nome()) return r;
    throw std::logic_error("tipo senza riga di conformità: " + tipo.nome().toStdString());
}
