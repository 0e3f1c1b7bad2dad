#pragma once

class Connection;
class KvaReport;

// What every print of the people and profile windows receives besides its
// datasets.
namespace stampePersone {

// The variables "LogoAzienda" (the bytes of the company logo, empty when
// there is none) and "ActualUser" (who prints, from which database and
// server). The logo goes as a variable: loading the template drops the
// pictures filled before it.
void impostaLogoEUtente(KvaReport& report, const Connection& db);

}  // namespace stampePersone
