#pragma once
// Registers the counter subsystem's screens with core::registraTela, and its dialogs for the screens of the
// lower subsystems: the size and price pickers behind tables::seletorTamanho() and tables::seletorPreco(), and
// the fractional item composers behind tables::composicaoFracionado() and tables::composicaoFracionadoTouch().
// app/ calls it at start-up.
namespace counter {

void registraTelas();

} // namespace counter
