#pragma once
// The texts of the progress screens (Italian, as the app shows them).
namespace tarvola::progress::testi {

inline constexpr const char* kFuoriClassifica = ">300";
// A free spin that the web server's clock says is too early.
inline constexpr const char* kRuotaNonPronta = "la ruota gratuita non è ancora pronta!";
// A free spin tapped before the web server's clock could be read.
inline constexpr const char* kOraInVerifica = "verifica dell'ora in corso, riprova tra poco!";

}  // namespace tarvola::progress::testi
