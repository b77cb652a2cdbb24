/*
 * Declares one typed constant per settings key, so a misspelt key fails to compile instead of
 * silently yielding a default. A single macro list drives the constants: the letter that opens a
 * row picks the struct, and that struct fixes the type that reading returns. A constant holds just
 * the key's name and default; its no-argument read forwards that default to the overload that
 * takes one. Code that knows a key by its text alone goes through EntradaChave rows and the lookup
 * functions instead, where the value travels as a QVariant. A new key therefore starts as a new
 * row in the list.
 */
#pragma once
// The catalogue of the terminal settings keys (CONF/CONFIGURACAO.XML): every key with its kind, the default its
// readers pass, the page of the settings screen it belongs to and whether its value is a secret.
//
// Screens read a key by its constant:
//     if (chaves::CKVERSAONOVA.ler()) ...
//     const int vias = chaves::SEQTDEVIASPRODUCAO.ler();
//     const QString csc = chaves::EDNFCETOKEN.ler();          // secret: stored protected, read in the clear
//     chaves::PRE_INDICEMONITORPRODUCAO.gravar(indice);
// A reader that documents another default passes it: chaves::CBNFCETIPOEMISSAOSSLLIB.ler(0).
#include "core/Currency.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace settings_print {

// The kind follows how the value is stored, not what it means. EDMFETIMEOUT comes from a spin
// control and is Inteiro, while EDNFCETIMEOUT comes from a text control and is Texto, so a reader
// of the second must parse the number itself.
enum class TipoChave {
    Logico,  // LOGICO
    // Secrets have no kind of their own: they are Texto as well, so code that shows or exports
    // values has to test EntradaChave::segredo in addition to the kind.
    Texto,   // TEXTO
    // For a list control the number is a zero-based position, so reordering the control's items
    // changes what an already stored value means. With "none|odd|even|mark|space" a stored
    // CBECFPARITY of 2 selects "even".
    Inteiro, // NUMERO: item index, radio position or spin value
    // Inteiro and Real carry the same NUMERO note, so that label alone can't tell a position from
    // an amount; this enum is what separates them.
    Real,    // NUMERO: a floating number
};

// Where a key comes from.
enum class OrigemChave {
    // For example the control edEmailFechamentoCaixa gives the key EDEMAILFECHAMENTOCAIXA.
    // Renaming a control therefore renames its key, and a value stored under the old name would no
    // longer be found.
    Controle,    // a settings control of the screen (its name upper-cased)
    // Such keys, TAXAADICIONAL or CBBALANCAMODELO for instance, have no row in the control table,
    // so a loop over that table doesn't reach them.
    PorNome,     // written by name by the screen's confirmation
    // For these the default in the list is the working value: a plain ler() on EDTEFESPERASLEEP
    // passes 250 as its default. Changing the number in the row changes the behaviour of the
    // program.
    SemEscrita,  // read by some screen, written by none: the reader's default always applies
    // Resetting or copying a terminal's settings needs a decision about these keys, since they
    // record what a screen last did, as PRE_INDICEMONITORPRODUCAO does, and not a choice made on
    // the settings pages.
    EstadoTela,  // remembered state of another screen (written by that screen)
};

// Path of the settings file the constants read and write (the terminal's CONF/CONFIGURACAO.XML).
QString ArquivoConfiguracaoChaves();

// The key structs are plain aggregates with no constructors. The macros below fill them by
// position inside braces, so the order of the fields is part of the contract. Their members must
// also stay usable in constant expressions; a QString field would stop the constants from being
// constexpr.
struct ChaveLogica {
    const char *nome;
    // True for three keys, SUPORTEESCPOS, CKTEFSUPORTASAQUE and CKTEFSUPORTADESCONTO; for the
    // other yes/no keys an absent value reads as no.
    bool padrao;
    bool ler() const { return ler(padrao); }
    // The argument is a fallback, not a file. A string literal converts silently to bool, so a
    // path passed here by mistake would compile and act as a default of true; lerDe is the one
    // that takes a path.
    bool ler(bool padraoDoLeitor) const;
    // Names the file to read and leaves no room for another default, unlike ler. It suits work on
    // a settings file other than the terminal's own.
    bool lerDe(const QString &arquivo) const;
    // Const although it writes, because the change goes to the settings file and not to this
    // object. The constants are constexpr, so a non-const method couldn't be called on them.
    void gravar(bool valor) const;
};

// Serves plain and secret texts alike. Callers write the same code for both, and the flag in the
// constant decides how the text is treated, so a key can move between T and S in the list without
// edits at the places that read it.
struct ChaveTexto {
    const char *nome;
    // Same type as nome, so exchanging the two in an initialiser would compile without complaint
    // and produce a key named after its default. It points to a string literal, which lives as
    // long as the program.
    const char *padrao;
    // Set by the row letter: T gives false and S gives true. Moving an existing key from one to
    // the other also changes how its stored text is interpreted, so values already in a file need
    // thought.
    bool segredo; // kept protected in the file (read and written with the Segredo functions)
    // The default is decoded as UTF-8, so an accented default must be saved as UTF-8 in the
    // source. An empty literal gives an empty text, which is what a reader of EDSITE gets by
    // default, whereas EDPREFIXOEVENTOSIFOOD falls back to "/events/v1.0".
    QString ler() const { return ler(QString::fromUtf8(padrao)); }
    // Both this and lerDe take one QString. Confusing them compiles, and a path given here becomes
    // the fallback text of the key.
    QString ler(const QString &padraoDoLeitor) const;
    QString lerDe(const QString &arquivo) const;
    // An empty text removes the key's row.
    void gravar(const QString &valor) const;
};

// Holds counts and positions in the same type. Nothing here checks a range, so a reader that uses
// the number as an index into a list has to check it against that list's size first.
struct ChaveInteira {
    const char *nome;
    // Zero is a real choice for a list control, its first item, and not a sign of "nothing
    // selected". Several defaults are deliberately other positions: CBNFCEHTTPLIB has 3, which in
    // the list of NomesSSLHttpLib is httpOpenSSL.
    int padrao;
    int ler() const { return ler(padrao); }
    // Lets one reader fall back to another position without touching the shared default, so two
    // screens can see different values for the same key while nothing is stored for it.
    int ler(int padraoDoLeitor) const;
    int lerDe(const QString &arquivo) const;
    void gravar(int valor) const;
};

// Amounts and rates (cover charges, minimum consumption, service rates): exact four-decimal values.
struct ChaveReal {
    // This struct has no gravar, so an amount can be read through its constant but not written
    // through it.
    const char *nome;
    // Currency must be usable in constant expressions, because the constants that contain it are
    // constexpr. Keeping the default in this type avoids a detour through floating point, where a
    // value such as 0.1 has no exact form.
    core::Currency padrao;
    core::Currency ler() const { return ler(padrao); }
    // Takes a Currency, so a caller with a fallback of its own states it as an exact amount rather
    // than as a double.
    core::Currency ler(core::Currency padraoDoLeitor) const;
    core::Currency lerDe(const QString &arquivo) const;
};

// The key list: B yes/no, T text, S secret text, N integer, F amount (default in whole units); each with its default, its page
// and its origin (C control, P by name, W never written, E screen state).
// clang-format off
#define VANTORA_CHAVES_CONFIGURACAO(B, T, S, N, F) \
    /* Geral */ \
    B(CKFECHAMENTOCAIXAEMAIL, false, "Geral", C) \
    T(EDEMAILFECHAMENTOCAIXA, "", "Geral", C) \
    T(EDEMAILENVIOCFE, "", "Geral", E) \
    B(CKCAIXA_GARCOM, false, "Geral", C) \
    B(CKOCULTAR_MENU_FISCAL, false, "Geral", C) \
    B(CKUTILIZAR_SELECAO_PRECOS, false, "Geral", C) \
    T(CODCLIENTEPADRAO, "", "Geral", C) \
    B(CKCLUBEPONTOS, false, "Geral", C) \
    B(CKVENDERSEMESTOQUE, false, "Geral", C) \
    B(CKPERMITEACESSOPDV, false, "Geral", C) \
    B(CKPERMITEACESSOBALCAO, false, "Geral", C) \
    B(CKPERMITEACESSOMESAECOMANDA, false, "Geral", C) \
    B(CKPERMITEACESSODELIVERY, false, "Geral", C) \
    B(CKPERMITEACESSOFECHAMENTODECONTAS, false, "Geral", C) \
    B(CKPERMITEACESSOMONITORPREPARO, false, "Geral", C) \
    B(CKTRABALHARTIPOOPCIONAIS, false, "Geral", C) \
    B(CKVERSAONOVA, false, "Geral", C) \
    B(CKBUSCARPARCIAL, false, "Geral", C) \
    B(CKTEXTOMAIUSCULAS, false, "Geral", C) \
    B(CKNAOEXECUTARREMOTO, false, "Geral", C) \
    /* Mesa */ \
    T(EDMENSAGEMTXSERVICO, "", "Mesa", C) \
    B(CKCOUVERTMESA, false, "Mesa", C) \
    T(EDMENSAGEMCOUVERTMESA, "", "Mesa", C) \
    F(EDVALORCOUVERTFEM, 0, "Mesa", C) \
    F(EDVALORCOUVERTMASC, 0, "Mesa", C) \
    B(CKCONSUMACAO, false, "Mesa", C) \
    F(EDVALORCONSUMACAO, 0, "Mesa", C) \
    B(CKEXIGIRGARCOMLANCARITEM, false, "Mesa", C) \
    B(CKEXIGIRSENHACANCELAMENTOITENS, false, "Mesa", C) \
    B(CKEXIGIRSENHATRANSFMESA, false, "Mesa", C) \
    B(CKHABILITARALTERARVALORUNITARIO, false, "Mesa", C) \
    B(CKAGRUPARITENSIGUAISMESA, false, "Mesa", C) \
    B(CKEXIGEPREFECHAMENTOMESA, false, "Mesa", C) \
    B(CKIMPRIMIRINGREDIENTESCOZINHAMESA, false, "Mesa", C) \
    B(CKFACIONADOMAIORVALORMESA, false, "Mesa", C) \
    B(CKIMPRIMIRCUPOMCANCELAMENTOITEMMESA, false, "Mesa", C) \
    B(CKLIBERACAOPOSFECHAMENTOMESA, false, "Mesa", C) \
    B(CKEXIGIRSENHAREABRIRMESA, false, "Mesa", C) \
    B(CKCEDERTROCOGARCOMMESA, false, "Mesa", C) \
    B(CKOCULTARVALORESMESA, false, "Mesa", C) \
    B(CKAVISAESTOQUEMINIMOMESA, false, "Mesa", C) \
    B(CKEXIGEJUSTIFICATIVACANCITEMMESA, false, "Mesa", C) \
    B(CKEXIGIRSENHAFECHAMENTOMESA, false, "Mesa", C) \
    B(CKEXIGIRSENHAPREFECHAMENTOMESA, false, "Mesa", C) \
    B(CKIMPRIMIRVARIASVIASCUPOMMESA, false, "Mesa", C) \
    B(CKEXIGIRSENHAJUNTARMESA, false, "Mesa", C) \
    B(CKEXIGIR70PCVALORUNITMESA, false, "Mesa", C) \
    B(CKFRACIONADO70PCCATDIFFMESA, false, "Mesa", C) \
    B(CKNAOPERMITIRALTERARQTDMESATOUCH, false, "Mesa", C) \
    B(CKHABILITARALTERARVALORUNITARIOCOUVERTMESA, false, "Mesa", C) \
    B(CKGARCONOBRIGATORIOMESA, false, "Mesa", C) \
    B(CKCONSUMOMESA, false, "Mesa", C) \
    B(CKEXIGIRSENHACANCELARMESA, false, "Mesa", C) \
    B(CKEXIGIRSENHATRANSFERIRITEM, false, "Mesa", C) \
    B(CKEXIGIRNOMEMESA, false, "Mesa", C) \
    B(CKAGRUPARITENSIGUAISIMPRESSAOMESA, false, "Mesa", C) \
    B(CKPERMITEDESCONTOFECHAMENTOMESA, false, "Mesa", C) \
    B(TAXAADICIONAL, false, "Mesa", P) \
    /* Comanda */ \
    B(CKEXIGIRGARCOMLANCARITEMCOMANDA, false, "Comanda", C) \
    B(CKEXIGIRSENHACANCELAMENTOITENSCOMANDA, false, "Comanda", C) \
    B(CKHABILITARALTERARVALORUNITARIOCOMANDA, false, "Comanda", C) \
    B(CKAGRUPARITENSIGUAISCOMANDA, false, "Comanda", C) \
    B(CKEXIGEPREFECHAMENTOCOMANDA, false, "Comanda", C) \
    B(CKIMPRIMIRINGREDIENTESCOZINHACOMANDA, false, "Comanda", C) \
    B(CKFACIONADOMAIORVALORCOMANDA, false, "Comanda", C) \
    B(CKEXIGIRSENHACANCELAMENTOCOMANDA, false, "Comanda", C) \
    B(CKIMPRIMIRCUPOMCANCELAMENTOITEMCOMANDA, false, "Comanda", C) \
    B(CKLIBERACAOPOSFECHAMENTOCOMANDA, false, "Comanda", C) \
    B(CKEXIGIRSENHAREABRIRCOMANDA, false, "Comanda", C) \
    B(CKCEDERTROCOGARCOMCOMANDA, false, "Comanda", C) \
    B(CKOCULTARVALORESCOMANDA, false, "Comanda", C) \
    B(CKAVISAESTOQUEMINIMOCOMANDA, false, "Comanda", C) \
    B(CKEXIGEJUSTIFICATIVACANCITEMCOMANDA, false, "Comanda", C) \
    B(CKEXIGIRSENHAPREFECHAMENTOCOMANDA, false, "Comanda", C) \
    B(CKEXIGIRSENHAFECHAMENTOCOMANDA, false, "Comanda", C) \
    B(CKIMPRIMIRVARIASVIASCUPOMCOMANDA, false, "Comanda", C) \
    B(CKEXIGIRSENHAJUNTARCOMANDA, false, "Comanda", C) \
    B(CKEXIGIR70PCVALORUNITCOMANDA, false, "Comanda", C) \
    B(CKFRACIONADO70PCCATDIFFCOMANDA, false, "Comanda", C) \
    B(CKNAOPERMITIRALTERARQTDCOMANDATOUCH, false, "Comanda", C) \
    B(CKHABILITARALTERARVALORUNITARIOCOUVERTCOMANDA, false, "Comanda", C) \
    B(CKAGRUPARITENSIGUAISIMPRESSAOCOMANDA, false, "Comanda", C) \
    B(CKGARCONOBRIGATORIOCOMANDA, false, "Comanda", C) \
    B(CKPERMITEDESCONTOFECHAMENTOCOMANDA, false, "Comanda", C) \
    T(EDMENSAGEMTXSERVICOCOMANDA, "", "Comanda", C) \
    B(CKCOUVERTCOMANDA, false, "Comanda", C) \
    T(EDMENSAGEMCOUVERTCOMANDA, "", "Comanda", C) \
    F(EDVALORCOUVERTFEMCOMANDA, 0, "Comanda", C) \
    F(EDVALORCOUVERTMASCCOMANDA, 0, "Comanda", C) \
    B(CKCONSUMACAOCOMANDA, false, "Comanda", C) \
    F(EDVALORCONSUMACAOCOMANDA, 0, "Comanda", C) \
    B(CKCONSUMOCOMANDA, false, "Comanda", C) \
    B(CKUTILIZAMAPA, false, "Comanda", C) \
    B(CKIMPRIMIRCUPOMCANCELAMENTOCOMANDA, false, "Comanda", C) \
    B(TAXAADICIONALCOMANDA, false, "Comanda", P) \
    /* Delivery */ \
    B(CKHABILITARALTERARVALORUNITARIODL, false, "Delivery", C) \
    T(EDMENSAGEMCUPOMDELIVERY, "", "Delivery", C) \
    B(CKIMPRIMIRINGREDIENTESCOZINHADELIVERY, false, "Delivery", C) \
    B(CKFACIONADOMAIORVALORDELIVERY, false, "Delivery", C) \
    B(CKNUMEROVENDAPORCAIXADELIVERY, false, "Delivery", C) \
    B(CKIMPRIMIRCUPOMFECHAMENTODELIVERY, false, "Delivery", C) \
    B(CKCEDERTROCOENTREGADORDELIVERY, false, "Delivery", C) \
    B(CKSUPRIMIRCABECALHORODAPEDELIVERY, false, "Delivery", C) \
    B(CKAVISAESTOQUEMINIMODELIVERY, false, "Delivery", C) \
    B(CKPERMITEALTERARTAXADELIVERY, false, "Delivery", C) \
    B(CKNAOIMPRIMIRCOZINHADELIVERY, false, "Delivery", C) \
    B(CKFRACIONADO70PCCATDIFFDELIVERY, false, "Delivery", C) \
    B(CKEXIGIR70PCVALORUNITDELIVERY, false, "Delivery", C) \
    B(CKIMPRIMIRDADOSENDCLIENTECOZINHADELIVERY, false, "Delivery", C) \
    B(CKTAXADELIVERYPADRAO, false, "Delivery", C) \
    B(CKMULTIPLASJANELASDELIVERY, false, "Delivery", C) \
    B(CKEXIGEJUSTIFICATIVACANCITEMDELIVERY, false, "Delivery", C) \
    B(CKUTILIZAIDCHAMADA, false, "Delivery", C) \
    T(EDPORTAIDCHAMADA, "", "Delivery", C) \
    T(CBBAUDIDCHAMADA, "", "Delivery", C) \
    T(CBDATABIDCHAMADA, "", "Delivery", C) \
    T(CBSTOPIDCHAMADA, "", "Delivery", C) \
    T(CBPARIDADEIDCHAMADA, "", "Delivery", C) \
    T(CBFLOWCONTROLIDCHAMADA, "", "Delivery", C) \
    B(CKIGNORADDDIDCHAMADA, false, "Delivery", C) \
    /* PDV */ \
    B(CKALTERARVALORUNITARIOPDV, false, "PDV", C) \
    B(CKALTERARQTDPDV, false, "PDV", C) \
    B(CKPERMITEDESCONTOFECHAMENTOPDV, false, "PDV", C) \
    B(CKPERMITEDESCONTOITEMPDV, false, "PDV", C) \
    B(CKEXIGIRSENHACANCELAMENTOITENSPDV, false, "PDV", C) \
    B(CKEXIGIRSENHACANCELAMENTOVENDAPDV, false, "PDV", C) \
    B(CKSOLICITARCLIENTEVENDAPDV, false, "PDV", C) \
    B(CKAVISAESTOQUEMINIMOPDV, false, "PDV", C) \
    B(CKEXIGEJUSTIFICATIVACANCITEMPDV, false, "PDV", C) \
    B(CKIMPRIMIRVARIASVIASCUPOMPDV, false, "PDV", C) \
    B(CKPERMITEALTERARQUANTIDADEBALANCAPDV, false, "PDV", C) \
    /* Balcão */ \
    B(CKFACIONADOMAIORVALORBALCAO, false, "Balcão", C) \
    B(CKUTILIZAPAINELSENHABALCAO, false, "Balcão", C) \
    B(CKALTERARVALORUNITARIOBALCAO, false, "Balcão", C) \
    B(CKEXIGIRSENHACANCELAMENTOITENSBALCAO, false, "Balcão", C) \
    B(CKSOLICITARCLIENTEVENDABALCAO, false, "Balcão", C) \
    B(CKEXIGIRSENHACANCELAMENTOVENDABALCAO, false, "Balcão", C) \
    B(CKPERMITEDESCONTOFECHAMENTOBALCAO, false, "Balcão", C) \
    B(CKBALCAOMODOTOUCH, false, "Balcão", C) \
    B(CKEMITEFISCALBALCAO, false, "Balcão", C) \
    B(CKEXIBECODPRODUTOBALCAOTOUCH, false, "Balcão", C) \
    B(CKOCULTAOBSTECLADOBALCAOTOUCH, false, "Balcão", C) \
    B(CKAVISAESTOQUEMINIMOBALCAO, false, "Balcão", C) \
    B(CKEXIGEJUSTIFICATIVACANCITEMBALCAO, false, "Balcão", C) \
    B(CKIMPRIMIRVARIASVIASCUPOMBALCAO, false, "Balcão", C) \
    B(CKIMPRIMIRDUASVIASCUPOMBALCAO, false, "Balcão", C) \
    B(CKNAOIMPRIMIRCOZINHABALCAO, false, "Balcão", C) \
    B(CKPERMITEDESCONTOITEMBALCAO, false, "Balcão", C) \
    B(CKBALCAOEVENTO, false, "Balcão", C) \
    B(CKVENDARAPIDA, false, "Balcão", C) \
    /* Orçamento */ \
    B(CKPERMITEALTERARVALORUNITARIOORCAMENTO, false, "Orçamento", C) \
    B(CKPERMITEDESCONTOFECHAMENTOORCAMENTO, false, "Orçamento", C) \
    B(CKPERMITEDESCONTOITEMORCAMENTO, false, "Orçamento", C) \
    B(CKIMPRIMIRVARIASVIASCUPOMORCAMENTO, false, "Orçamento", C) \
    B(CKPERMITEACRESCIMOFECHAMENTOORCAMENTO, false, "Orçamento", C) \
    B(CKIMPRIMIRFANTASIAORCAMENTO, false, "Orçamento", C) \
    N(EDORCAMENTODIASVALIDADE, 30, "Orçamento", C) \
    /* Financeiro */ \
    F(EDTPORTAXAGARCON, 0, "Financeiro", C) \
    F(EDTPORTAXAGERAL, 0, "Financeiro", C) \
    F(EDTPORTAXARESTAURANTE, 0, "Financeiro", C) \
    /* Backup */ \
    T(EDCAMINHOPGDUMP, "", "Backup", C) \
    T(EDREPOSITORIOBKP, "", "Backup", C) \
    T(EDREPOSITORIOBKP2, "", "Backup", C) \
    B(CKBACKUPAUTOMATICO, false, "Backup", C) \
    B(CKBACKUPAUTOMATICOEXCLUIRANTIGOS, false, "Backup", C) \
    /* Teclado */ \
    B(CHKTECLADO, false, "Teclado", C) \
    /* Cloud */ \
    T(EHOST, "", "Cloud", C) \
    T(EPORT, "", "Cloud", C) \
    T(EDUSERNAMEDW, "", "Cloud", C) \
    S(EDPASSWORDDW, "", "Cloud", C) \
    T(CMB_TMP, "", "Cloud", C) \
    B(CKSINCRONIZARNFCE, false, "Cloud", C) \
    B(CHECKBOX4, false, "Cloud", C) \
    B(CHECKBOX5, false, "Cloud", C) \
    /* Mobile */ \
    B(CHSERVERMOBI, false, "Mobile", C) \
    T(EDURLMODULOMOBILE, "", "Mobile", W) \
    T(EDSHA256MODULOMOBILE, "", "Mobile", W) \
    T(EDCOMANDOSERVIDORMOBILE, "", "Mobile", W) \
    T(EDARGUMENTOSSERVIDORMOBILE, "", "Mobile", W) \
    /* InteDElivery */ \
    B(CKALERTAIFOOD, false, "InteDElivery", C) \
    T(EDURLAPILUMERIO, "", "InteDElivery", W) \
    T(EDURLAPIIFOOD, "https://merchant-api.ifood.com.br", "InteDElivery", W) \
    T(EDPREFIXOEVENTOSIFOOD, "/events/v1.0", "InteDElivery", W) \
    T(EDCLIENT_ID, "", "InteDElivery", C) \
    S(EDCLIENT_SECRET, "", "InteDElivery", C) \
    T(EDTVERIFICATIONURL, "", "InteDElivery", C) \
    T(EDTAUTHORIZATIONCODE, "", "InteDElivery", C) \
    B(CKALERTAWABIZ, false, "InteDElivery", C) \
    /* read by other screens, written by none */ \
    B(CKEXIGEVENDEDORBALCAO, false, "Balcão", W) \
    B(CKEXIGEVENDEDORPDV, false, "PDV", W) \
    B(CKFRACIONADO70PCCATDIFFBALCAO, false, "Balcão", W) \
    T(EDMENSAGEMTXSERVICOBALCAO, "", "Balcão", W) \
    T(EDMENSAGEMTXSERVICOPDV, "", "PDV", W) \
    B(CKSETORESTOQUE, false, "Geral", W) \
    B(USATECLADO45, false, "Mesa", W) \
    /* SAT / MFE */ \
    S(EDSATCODATIVACAO, "", "SAT / MFE", C) \
    T(CBINDRATISSQN, "", "SAT / MFE", C) \
    T(CBINDEXIGISSQN, "", "SAT / MFE", C) \
    T(EDSWHCNPJ, "", "SAT / MFE", C) \
    S(EDASSSWH, "", "SAT / MFE", C) \
    T(EDCAMINHODLLSAT, "", "SAT / MFE", C) \
    T(EDSATDIRETORIOXML, "", "SAT / MFE", C) \
    T(EDSATVERSAOLAYOUT, "", "SAT / MFE", C) \
    N(EDMFETIMEOUT, 30, "SAT / MFE", C) \
    T(EDMFEINPUT, "", "SAT / MFE", C) \
    T(EDMFEOUTPUT, "", "SAT / MFE", C) \
    N(RGTIPOSISSAT, 0, "SAT / MFE", C) \
    T(EDSATREDEIP, "", "SAT / MFE", C) \
    T(EDSATREDEMASK, "", "SAT / MFE", C) \
    T(EDSATREDEGW, "", "SAT / MFE", C) \
    T(EDSATREDEDNS1, "", "SAT / MFE", C) \
    T(EDSATREDEDNS2, "", "SAT / MFE", C) \
    T(EDSATREDEUSUARIO, "", "SAT / MFE", C) \
    S(EDSATREDESENHA, "", "SAT / MFE", C) \
    T(EDSATREDESSID, "", "SAT / MFE", C) \
    N(CBSATREDESEG, 0, "SAT / MFE", C) \
    S(EDSATREDECODIGO, "", "SAT / MFE", C) \
    N(CBSATREDEPROXY, 0, "SAT / MFE", C) \
    T(EDSATREDEPROXYIP, "", "SAT / MFE", C) \
    T(EDSATREDEPROXYUSER, "", "SAT / MFE", C) \
    S(EDSATREDEPROXYSENHA, "", "SAT / MFE", C) \
    N(EDSATREDEPROXYPORTA, 0, "SAT / MFE", C) \
    N(RGSATREDETIPOLAN, 0, "SAT / MFE", C) \
    N(RGSATREDETIPOINTER, 0, "SAT / MFE", C) \
    N(RGTIPOPREVIEWSAT, 0, "SAT / MFE", C) \
    T(EDITMONITORPC, "", "SAT / MFE", C) \
    B(CKUTILIZASAT, false, "SAT / MFE", C) \
    B(PREVIEWSATFORTES, false, "SAT / MFE", P) \
    /* extract printer (the settings screen shows a new terminal as true, 1, 3, 48) */ \
    B(SUPORTEESCPOS, true, "SAT / MFE", P) \
    N(MODELONAOFISCAL, 0, "SAT / MFE", P) \
    N(LINHASENTREEXTRATOS, 0, "SAT / MFE", P) \
    N(COLUNAS, 0, "SAT / MFE", P) \
    N(ESPACOENTRELINHAS, 0, "SAT / MFE", P) \
    N(LARGURACODIGOBARRA, 0, "SAT / MFE", P) \
    B(EXIBIRPREVIEWEXTRATO, false, "SAT / MFE", P) \
    N(LARGURA, 0, "SAT / MFE", P) \
    N(MARGEMTOPO, 0, "SAT / MFE", P) \
    N(MARGEMRODAPE, 0, "SAT / MFE", P) \
    N(MARGEMESQUERDA, 0, "SAT / MFE", P) \
    N(MARGEMDIREITA, 0, "SAT / MFE", P) \
    /* NFE / NFCe */ \
    T(EDNFCEJUSTIFICATIVACONTINGENCIA, "", "NFE / NFCe", C) \
    B(CKNFCEEMITIREMCONTINGENCIA, false, "NFE / NFCe", C) \
    B(CKNFCESUGERIRCONTINGENCIA, false, "NFE / NFCe", C) \
    N(EDNFCENUMEROVIAS, 1, "NFE / NFCe", C) \
    B(OPT_NAO_IMPRIMIR_NFCE, false, "NFE / NFCe", C) \
    B(OPT_PERGUNTAR_IMPRIMIR_NFCE, false, "NFE / NFCe", C) \
    T(CODSERIENFCE, "", "NFE / NFCe", C) \
    T(EDNFECFOPSAIDAPADRAO, "", "NFE / NFCe", C) \
    T(EDNFEINFOCOMPLEMENTARPADRAO, "", "NFE / NFCe", C) \
    T(EDSITE, "", "NFE / NFCe", C) \
    T(EDLOGOTIPO, "", "NFE / NFCe", C) \
    S(EDNFCESENHACERTIFICADO, "", "NFE / NFCe", C) \
    T(EDNFCENUMSERIECERTIFICADO, "", "NFE / NFCe", C) \
    T(EDNFCECAMINHOCERTIFICADO, "", "NFE / NFCe", C) \
    B(CKNFCEASSINAR, false, "NFE / NFCe", C) \
    T(EDNFCESHA256, "", "NFE / NFCe", C) \
    N(CBNFCETIPOEMISSAOSSLLIB, 1, "NFE / NFCe", C) \
    N(CBNFCECRYPTLIB, 1, "NFE / NFCe", C) \
    N(CBNFCEHTTPLIB, 3, "NFE / NFCe", C) \
    N(CBNFCEXMLSIGNLIB, 1, "NFE / NFCe", C) \
    B(CKNFCESALVAR, false, "NFE / NFCe", C) \
    B(CKNFCEATUALIZARXML, false, "NFE / NFCe", C) \
    B(CKNFCEEXIBIRERROSCHEMA, false, "NFE / NFCe", C) \
    T(EDNFCEFORMATOALERTA, "", "NFE / NFCe", C) \
    N(CBNFCEMODELODF, 0, "NFE / NFCe", C) \
    B(CKNFCERETIRARACENTOS, false, "NFE / NFCe", C) \
    N(CBNFCEVERSAODF, 0, "NFE / NFCe", C) \
    T(EDNFCEIDTOKEN, "", "NFE / NFCe", C) \
    S(EDNFCETOKEN, "", "NFE / NFCe", C) \
    T(EDNFCEPATHLOGS, "", "NFE / NFCe", C) \
    T(EDNFCEPATHSCHEMAS, "", "NFE / NFCe", C) \
    N(CBNFCEVERSAOQR, 0, "NFE / NFCe", C) \
    T(RESPTECCONTATO, "", "NFE / NFCe", C) \
    T(RESPTECEMAIL, "", "NFE / NFCe", C) \
    T(RESPTECIDCSRT, "", "NFE / NFCe", C) \
    T(RESPTECCNPJ, "", "NFE / NFCe", C) \
    T(RESPTECTELEFONE, "", "NFE / NFCe", C) \
    B(CKNCFEVISUALIZAR, false, "NFE / NFCe", C) \
    T(CBNFCEUF, "", "NFE / NFCe", C) \
    B(CKNCFESALVARSOAP, false, "NFE / NFCe", C) \
    N(RGNFCETIPOAMB, 0, "NFE / NFCe", C) \
    T(EDNFCETIMEOUT, "", "NFE / NFCe", C) \
    N(CBSSLTYPE, 1, "NFE / NFCe", C) \
    T(EDNFCEARQUIVOCA, "", "NFE / NFCe", W) \
    T(EDNFCEPROXYHOST, "", "NFE / NFCe", C) \
    T(EDNFCEPROXYPORTA, "", "NFE / NFCe", C) \
    T(EDNFCEPROXYUSER, "", "NFE / NFCe", C) \
    S(EDNFCEPROXYSENHA, "", "NFE / NFCe", C) \
    B(CKNCFEAJUSTARAUT, false, "NFE / NFCe", C) \
    T(EDNFCETENTATIVAS, "", "NFE / NFCe", C) \
    T(EDNFCEINTERVALO, "", "NFE / NFCe", C) \
    T(EDNFCEAGUARDAR, "", "NFE / NFCe", C) \
    N(CBNFCETIPODANFE, 0, "NFE / NFCe", C) \
    N(CBNFETIPODANFE, 0, "NFE / NFCe", C) \
    B(CKUTILIZANFE, false, "NFE / NFCe", C) \
    N(CBNFCEFORMAEMISSAO, 0, "NFE / NFCe", W) \
    /* ECF */ \
    B(CKECFTENTARNOVAMENTE, false, "ECF", C) \
    B(CKECFBLOQUEIAMOUSETECLADO, false, "ECF", C) \
    B(CKECFEXIBEMSG, false, "ECF", C) \
    B(CKECFARREDONDAPORQTD, false, "ECF", C) \
    B(CKECFGAVETASINALINVERTIDO, false, "ECF", C) \
    B(CKECFDESCRICAOGRANDE, false, "ECF", C) \
    T(EDECFMSGTRABALHANDO, "", "ECF", C) \
    B(CKECFARREDONDAMENTOITEMMFD, false, "ECF", C) \
    T(EDECFMSGAGUARDE, "", "ECF", C) \
    B(CKECFINDICEFORMAPAGDUASCASAS, false, "ECF", C) \
    T(CBECFBAUD, "", "ECF", C) \
    T(CBECFDATABITS, "", "ECF", C) \
    N(CBECFPARITY, 0, "ECF", C) \
    N(CBECFSTOPBITS, 0, "ECF", C) \
    N(CBECFHANDSHAKING, 0, "ECF", C) \
    T(CBECFPORTA, "", "ECF", C) \
    N(CBECFMODELO, 0, "ECF", C) \
    N(EDECFTIMEOUT, 0, "ECF", C) \
    N(EDECFINTERVALOAPOSCOMANDO, 0, "ECF", C) \
    N(EDECFLINBUF, 0, "ECF", C) \
    N(EDECFPAGINACODIGO, 0, "ECF", C) \
    B(CKUTILIZAECF, false, "ECF", C) \
    T(EDECFBIBLIOTECA, "", "ECF", W) \
    /* Impressão */ \
    B(CKIMPRIMEPEDIDOSCOZINHA, false, "Impressão", C) \
    B(CKREPLICAIMPRESSAOCOZINHA, false, "Impressão", C) \
    N(SEQTDEVIASPRODUCAO, 1, "Impressão", C) \
    B(CKIMPRESSAOPRODUCAOEXPANDIDO, false, "Impressão", C) \
    B(CKMONITORIMPRESSAO, false, "Impressão", C) \
    B(CKVALORESIMPRESSAO, false, "Impressão", C) \
    N(CXMODOIMPTERMICA, 0, "Impressão", C) \
    N(CXMODOIMPBALCAO, 0, "Impressão", C) \
    N(CXMODOIMPCOZINHA, 0, "Impressão", C) \
    N(CXMODOIMPCOZINHA2, 0, "Impressão", C) \
    N(CXMODOIMPBAR, 0, "Impressão", C) \
    N(CXMODOIMPBAR2, 0, "Impressão", C) \
    N(CXMODOIMPCAIXA, 0, "Impressão", C) \
    N(CXMODOIMPDELIVERY, 0, "Impressão", C) \
    N(CXMODOIMPEXTRA1, 0, "Impressão", C) \
    N(CXMODOIMPEXTRA2, 0, "Impressão", C) \
    T(CAMIMPARGOX, "", "Impressão", P) \
    T(CAMIMPBALCAO, "", "Impressão", P) \
    T(CAMIMPCOZINHA, "", "Impressão", P) \
    T(CAMIMPCOZINHA2, "", "Impressão", P) \
    T(CAMIMPBAR1, "", "Impressão", P) \
    T(CAMIMPBAR2, "", "Impressão", P) \
    T(CAMIMPCAIXA, "", "Impressão", P) \
    T(CAMIMPDELIVERY, "", "Impressão", P) \
    T(CAMIMPEXTRA1, "", "Impressão", P) \
    T(CAMIMPEXTRA2, "", "Impressão", P) \
    /* Gaveta */ \
    T(CBPORTAIMPGAVETA, "", "Gaveta", C) \
    B(CKUTILIZAGAVETA, false, "Gaveta", C) \
    N(CBMODELOIMPGAVETA, 0, "Gaveta", P) \
    /* Balança */ \
    B(CKUTILIZABALANCA, false, "Balança", C) \
    T(CBBALANCAPORTASERIAL, "", "Balança", C) \
    T(CBBALANCABAUD, "", "Balança", C) \
    T(CBBALANCADATABITS, "", "Balança", C) \
    N(EDBALANCATIMEOUT, 0, "Balança", C) \
    N(EDBALANCALARGURACODIGOBARRAS, 0, "Balança", C) \
    N(EDBALANCACODIGOBARRASDIGITOINICIAL, 0, "Balança", C) \
    N(EDBALANCALARGURACODIGOPRODUTO, 0, "Balança", C) \
    B(RBCODBARRAPRECOTOTAL, false, "Balança", C) \
    B(RBCODBARRAPESO, false, "Balança", C) \
    T(EDTPRODUTOBALANCA, "", "Balança", C) \
    N(CBBALANCAMODELO, 0, "Balança", P) \
    N(CBBALANCAPARITY, 0, "Balança", P) \
    N(CBBALANCASTOPBITS, 0, "Balança", P) \
    N(CBBALANCAHANDSHAKING, 0, "Balança", P) \
    T(CKCODIFICACAOETIQUETA, "", "Balança", P) \
    /* TEF */ \
    N(CBXGP, 0, "TEF", C) \
    T(TEF_REQ, "", "TEF", P) \
    T(TEF_REP, "", "TEF", P) \
    N(TEF_TIPO, 0, "TEF", P) \
    T(TEF_VIAS, "", "TEF", P) \
    N(CBTEFGP, 1, "TEF", W) \
    N(EDTEFESPERASLEEP, 250, "TEF", W) \
    N(EDTEFESPERASTS, 7, "TEF", W) \
    F(EDTEFVALORMAXSAQUE, 0, "TEF", W) \
    B(CKTEFSUPORTASAQUE, true, "TEF", W) \
    B(CKTEFSUPORTADESCONTO, true, "TEF", W) \
    T(EDTEFBIBLIOTECA, "", "TEF", W) \
    /* addresses of the tax reference tables' servers */ \
    T(EDURLTABELAIBPT, "", "NFE / NFCe", W) \
    T(EDURLNOMENCLATURANCM, "https://portalunico.siscomex.gov.br", "NFE / NFCe", W) \
    T(EDURLPORTALNFE, "https://www.nfe.fazenda.gov.br", "NFE / NFCe", W) \
    /* remembered state of other screens */ \
    T(VERSAO, "", "", E) \
    B(PRE_FECHAMENTOMESACKIMPCUPOM, false, "", E) \
    B(PRE_FECHAMENTOPDVCKIMPCUPOM, false, "", E) \
    B(PRE_FECHAMENTODELIVERYCKIMPCUPOM, false, "", E) \
    B(PRE_CKTERMOPARCIALBUSCA, false, "", E) \
    N(PRE_INDICEMONITORPRODUCAO, 0, "", E)
// clang-format on

namespace chaves {
// #n turns the row's name into the text stored in nome, so the C++ identifier and the key in the
// file can't drift apart. Page and origin are accepted but dropped here; a constant can't answer
// for them, and EntradaDaChave is the way to get them. The semicolon sits in the macro because the
// list has no separators between rows.
#define VANTORA_CHAVE_B(n, p, pag, o) inline constexpr ChaveLogica n{#n, p};
// The false is segredo. As an inline variable the constant is one object shared by all sources
// that include this header, with no separate definition needed.
#define VANTORA_CHAVE_T(n, p, pag, o) inline constexpr ChaveTexto n{#n, p, false};
// Differs from the T form in the last value alone. A new password or token belongs in an S row; as
// a T row it would still compile and read back, but it would not be marked as a secret anywhere.
#define VANTORA_CHAVE_S(n, p, pag, o) inline constexpr ChaveTexto n{#n, p, true};
// The braces reject narrowing, so a row with a fractional default such as 2.5 fails to compile
// here instead of being cut to 2.
#define VANTORA_CHAVE_N(n, p, pag, o) inline constexpr ChaveInteira n{#n, p};
// fromInt takes whole units: a default written as 5 means 5.0000, not five ten-thousandths. A
// fractional default can't be expressed in an F row as it stands.
#define VANTORA_CHAVE_F(n, p, pag, o) inline constexpr ChaveReal n{#n, core::Currency::fromInt(p)};
// The order of the arguments must be that of the list's parameters: B, T, S, N, F. Exchanging the
// T and S helpers would still compile, since both make a ChaveTexto, and would invert the secret
// mark of every text key.
VANTORA_CHAVES_CONFIGURACAO(VANTORA_CHAVE_B, VANTORA_CHAVE_T, VANTORA_CHAVE_S, VANTORA_CHAVE_N, VANTORA_CHAVE_F)
#undef VANTORA_CHAVE_B
#undef VANTORA_CHAVE_T
#undef VANTORA_CHAVE_S
#undef VANTORA_CHAVE_N
#undef VANTORA_CHAVE_F
} // namespace chaves

// One row of the catalogue, for screens and tools that walk every key.
struct EntradaChave {
    // In upper case, as spelt in the list. The lookup functions accept other cases, but a direct
    // comparison with this field has to upper-case the other side first.
    QString nome;
    // Check this before unpacking padrao or the result of LerChave, since both are QVariants and
    // their content depends on it.
    TipoChave tipo;
    QVariant padrao; // bool, QString, int or core::Currency
    // A tool that lists, logs or exports the whole catalogue has to look at this row by row,
    // because tipo says Texto for secret and plain texts alike.
    bool segredo;
    // Don't use emptiness as the test for screen state. EDEMAILENVIOCFE is marked E in the list
    // and still belongs to "Geral", so origem is the field to ask.
    QString pagina;  // page of the settings screen; empty for screen state
    // Tells a tool which keys it can expect to find behind a control: a Controle key has one,
    // while PorNome, SemEscrita and EstadoTela keys need handling of their own.
    OrigemChave origem;
};

// Every key, in the order above.
const QVector<EntradaChave> &CatalogoChaves();
// The key's row (name in any case); nullptr for a name the catalogue lacks.
const EntradaChave *EntradaDaChave(const QString &nome);
// Whether a key holds a secret (name in any case).
bool ChaveSecreta(const QString &nome);
// Reads any catalogued key with its default from a settings file, as the catalogue's type says.
QVariant LerChave(const EntradaChave &chave, const QString &arquivo);

} // namespace settings_print
