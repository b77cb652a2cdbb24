/*
 * Holds the behaviour of the NF-e settings: normalising values, copying them, storing them in an
 * INI file and building the folders for documents, voidings and events. In the general and file
 * groups, Assign, GravarIni and LerIni run the base version first and then treat the NF-e fields,
 * using the section that secaoDe picks. Loading passes the current value as the default, so
 * settings are best prepared before LerIni runs. The tree at the end creates these two groups in
 * their NF-e form and copies all its groups one by one.
 */
#include "nfe_services/DAZuNFeConfiguracoes.h"

#include "dfe_base/DAZuDFe.h"
#include "dfe_base/DAZuDFeIni.h"

#include <QDir>

namespace nfe {

namespace {

// An NF-e tree names its own section through SessaoIni; another kind of tree falls back to NFe.
// Reading and writing both go through here, so changing SessaoIni between them makes the load look
// in a different section.
QString secaoDe(const dfe::TConfiguracoes &c)
{
    if (auto *n = dynamic_cast<const TConfiguracoesNFe *>(&c))
        return n->SessaoIni;
    return QStringLiteral("NFe");
}

// Guards the cast from a stored integer to an enum: outside 0 to maximo the current value stays.
// With maximo 3, a stored 2 is taken, while 4 or -1 is ignored. An enum that gains a value needs
// its limit raised in LerIni, or the new value is dropped on loading.
template <typename E>
E ordinalLido(int valor, E atual, int maximo)
{
    return (valor >= 0 && valor <= maximo) ? E(valor) : atual;
}

} // namespace

// ---------------------------------------------------------------- general

void TGeralConfNFe::SetModeloDF(TdznModeloDF value)
{
    // The enum and its numeric code must change together, so other methods here go through this
    // setter instead of writing FModeloDF.
    FModeloDF = value;
    FModeloDFCodigo = ModeloDFToStr(value).toInt();
}

// Keeps the id as at least six digits: " 7 " becomes 000007, and 1234567 stays whole. Empty,
// non-numeric or negative text becomes 000000. A value equal to the stored one returns before any
// of this.
void TGeralConfNFe::SetIdCSC(const QString &value)
{
    if (value == FIdCSC)
        return;
    bool ok = false;
    int n = value.trimmed().toInt(&ok);
    if (!ok || n < 0)
        n = 0;
    FIdCSC = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

void TGeralConfNFe::SetCSC(const QString &value)
{
    if (value == FCSC)
        return;
    FCSC = value.trimmed();
}

void TGeralConfNFe::Assign(const dfe::TGeralConf &src)
{
    dfe::TGeralConf::Assign(src);
    auto *s = dynamic_cast<const TGeralConfNFe *>(&src);
    // A source that is not an NF-e group contributes only its base settings.
    if (!s)
        return;
    SetModeloDF(s->ModeloDF());
    SetVersaoDF(s->VersaoDF());
    AtualizarXMLCancelado = s->AtualizarXMLCancelado;
    SetIdCSC(s->IdCSC());
    SetCSC(s->CSC());
    VersaoQRCode = s->VersaoQRCode;
    CamposFatObrigatorios = s->CamposFatObrigatorios;
    ForcarGerarTagRejeicao938 = s->ForcarGerarTagRejeicao938;
    ForcarGerarTagRejeicao906 = s->ForcarGerarTagRejeicao906;
}

void TGeralConfNFe::GravarIni(dfe::TMemIniFile &ini) const
{
    dfe::TGeralConf::GravarIni(ini);
    const QString s = secaoDe(Configuracoes());
    ini.WriteString(s, QStringLiteral("IdCSC"), FIdCSC);
    // The CSC goes only in protected form, and only when the tree has a cipher key.
    const QByteArray chave = Configuracoes().ChaveCryptINI;
    // With no key or no code the entry is deleted, so a code saved earlier does not stay behind in
    // the file.
    if (!chave.isEmpty() && !FCSC.isEmpty())
        ini.WriteString(s, QStringLiteral("CSC"), dfe::ProtegerSenhaIni(FCSC.toUtf8(), chave));
    else
        ini.DeleteKey(s, QStringLiteral("CSC"));
    ini.WriteInteger(s, QStringLiteral("ModeloDF"), int(FModeloDF));
    ini.WriteInteger(s, QStringLiteral("VersaoDF"), int(FVersaoDF));
    ini.WriteBool(s, QStringLiteral("AtualizarXMLCancelado"), AtualizarXMLCancelado);
    ini.WriteInteger(s, QStringLiteral("VersaoQRCode"), int(VersaoQRCode));
    ini.WriteBool(s, QStringLiteral("CamposFatObrigatorios"), CamposFatObrigatorios);
    // The key name differs from the field name, and LerIni reads this same key; renaming it on one
    // side alone would lose the saved setting.
    ini.WriteInteger(s, QStringLiteral("TagNT2018005"), int(ForcarGerarTagRejeicao938));
    ini.WriteInteger(s, QStringLiteral("ForcarGerarTagRejeicao906"), int(ForcarGerarTagRejeicao906));
}

void TGeralConfNFe::LerIni(const dfe::TMemIniFile &ini)
{
    dfe::TGeralConf::LerIni(ini);
    const QString s = secaoDe(Configuracoes());
    SetIdCSC(ini.ReadString(s, QStringLiteral("IdCSC"), FIdCSC));
    // A file without this entry leaves the current code untouched. The cipher key is taken from
    // the tree at this moment, so ChaveCryptINI must be set before loading.
    if (ini.ValueExists(s, QStringLiteral("CSC")))
        SetCSC(QString::fromUtf8(
            dfe::LerSenhaIni(ini.ReadString(s, QStringLiteral("CSC")), Configuracoes().ChaveCryptINI)));
    // Goes through the setter so that the numeric model code follows. A stored ModeloDF of 2
    // exceeds the limit of 1 and keeps the current model.
    SetModeloDF(ordinalLido(ini.ReadInteger(s, QStringLiteral("ModeloDF"), int(FModeloDF)), FModeloDF, 1));
    SetVersaoDF(ordinalLido(ini.ReadInteger(s, QStringLiteral("VersaoDF"), int(FVersaoDF)), FVersaoDF, 3));
    AtualizarXMLCancelado = ini.ReadBool(s, QStringLiteral("AtualizarXMLCancelado"), AtualizarXMLCancelado);
    VersaoQRCode =
        ordinalLido(ini.ReadInteger(s, QStringLiteral("VersaoQRCode"), int(VersaoQRCode)), VersaoQRCode, 2);
    CamposFatObrigatorios = ini.ReadBool(s, QStringLiteral("CamposFatObrigatorios"), CamposFatObrigatorios);
    ForcarGerarTagRejeicao938 = ordinalLido(
        ini.ReadInteger(s, QStringLiteral("TagNT2018005"), int(ForcarGerarTagRejeicao938)), ForcarGerarTagRejeicao938, 3);
    ForcarGerarTagRejeicao906 =
        ordinalLido(ini.ReadInteger(s, QStringLiteral("ForcarGerarTagRejeicao906"), int(ForcarGerarTagRejeicao906)),
                    ForcarGerarTagRejeicao906, 3);
}

// ---------------------------------------------------------------- files

void TArquivosConfNFe::Assign(const dfe::TArquivosConf &src)
{
    dfe::TArquivosConf::Assign(src);
    auto *s = dynamic_cast<const TArquivosConfNFe *>(&src);
    if (!s)
        return;
    EmissaoPathNFe = s->EmissaoPathNFe;
    SalvarEvento = s->SalvarEvento;
    SalvarApenasNFeProcessadas = s->SalvarApenasNFeProcessadas;
    NormatizarMunicipios = s->NormatizarMunicipios;
    PathNFe = s->PathNFe;
    PathInu = s->PathInu;
    PathEvento = s->PathEvento;
    PathArquivoMunicipios = s->PathArquivoMunicipios;
}

void TArquivosConfNFe::GravarIni(dfe::TMemIniFile &ini) const
{
    dfe::TArquivosConf::GravarIni(ini);
    const QString s = secaoDe(Configuracoes());
    ini.WriteBool(s, QStringLiteral("SalvarEvento"), SalvarEvento);
    ini.WriteBool(s, QStringLiteral("SalvarApenasNFeProcessadas"), SalvarApenasNFeProcessadas);
    ini.WriteBool(s, QStringLiteral("EmissaoPathNFe"), EmissaoPathNFe);
    ini.WriteBool(s, QStringLiteral("NormatizarMunicipios"), NormatizarMunicipios);
    ini.WriteString(s, QStringLiteral("PathNFe"), PathNFe);
    ini.WriteString(s, QStringLiteral("PathInu"), PathInu);
    ini.WriteString(s, QStringLiteral("PathEvento"), PathEvento);
    ini.WriteString(s, QStringLiteral("PathArquivoMunicipios"), PathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const dfe::TMemIniFile &ini)
{
    dfe::TArquivosConf::LerIni(ini);
    const QString s = secaoDe(Configuracoes());
    SalvarEvento = ini.ReadBool(s, QStringLiteral("SalvarEvento"), SalvarEvento);
    SalvarApenasNFeProcessadas = ini.ReadBool(s, QStringLiteral("SalvarApenasNFeProcessadas"), SalvarApenasNFeProcessadas);
    EmissaoPathNFe = ini.ReadBool(s, QStringLiteral("EmissaoPathNFe"), EmissaoPathNFe);
    NormatizarMunicipios = ini.ReadBool(s, QStringLiteral("NormatizarMunicipios"), NormatizarMunicipios);
    PathNFe = ini.ReadString(s, QStringLiteral("PathNFe"), PathNFe);
    PathInu = ini.ReadString(s, QStringLiteral("PathInu"), PathInu);
    PathEvento = ini.ReadString(s, QStringLiteral("PathEvento"), PathEvento);
    PathArquivoMunicipios = ini.ReadString(s, QStringLiteral("PathArquivoMunicipios"), PathArquivoMunicipios);
}

// The model picks the description given to GetPath: 55 gives NFe and 65 gives NFCe. Zero means
// unspecified and asks the owning component for its name, or uses NFe when there is no owner.
// Another number, such as 57, leaves the description empty.
QString TArquivosConfNFe::GetPathNFe(const QDateTime &Data, const QString &CNPJ, const QString &IE, int Modelo)
{
    QString descricao;
    switch (Modelo) {
    case 0:
        descricao = Configuracoes().Owner() ? Configuracoes().Owner()->GetNomeModeloDFe() : QStringLiteral("NFe");
        break;
    case 55: descricao = QStringLiteral("NFe"); break;
    case 65: descricao = QStringLiteral("NFCe"); break;
    default: break;
    }
    return GetPath(PathNFe, descricao, CNPJ, IE, Data, descricao);
}

QString TArquivosConfNFe::GetPathInu(const QString &CNPJ, const QString &IE)
{
    // Unlike the document and event folders, this one is requested without a date.
    return GetPath(PathInu, QStringLiteral("Inu"), CNPJ, IE);
}

QString TArquivosConfNFe::GetPathEvento(dfe::TdznTpEvento tipoEvento, const QString &CNPJ, const QString &IE,
                                        const QDateTime &Data)
{
    QString dir = GetPath(PathEvento, QStringLiteral("Evento"), CNPJ, IE, Data);
    // The event description becomes one more folder level, so a name like A/B turns into A-B
    // instead of two levels. The folder is created here because it is added after GetPath has
    // returned.
    if (AdicionarLiteral) {
        QString descricao = dfe::TpEventoToDescStr(tipoEvento);
        // The description is a folder name: no separators.
        descricao.replace(QLatin1Char('/'), QLatin1Char('-'));
        descricao.replace(QLatin1Char('\\'), QLatin1Char('-'));
        // An empty name would add only a trailing slash, and the dot names would point to the same
        // folder or its parent; in these cases dir stays as it was.
        if (!descricao.isEmpty() && descricao != QLatin1String(".") && descricao != QLatin1String("..")) {
            dir += QLatin1Char('/') + descricao;
            QDir().mkpath(dir);
        }
    }
    return dir;
}

// ---------------------------------------------------------------- tree

TConfiguracoesNFe::TConfiguracoesNFe(dfe::TDAZuDFe *owner) : dfe::TConfiguracoes(owner)
{
    // Called from this constructor because virtual calls made while the base is being constructed
    // would not reach the Create overrides below.
    Inicializar();
    WebServices().ResourceName = QStringLiteral("DAZuNFeServicos");
}

// Copies group by group; SessaoIni and ChaveCryptINI are not assigned, so the target keeps its own
// section and cipher key.
void TConfiguracoesNFe::Assign(const dfe::TConfiguracoes &src)
{
    Geral().Assign(src.Geral());
    WebServices().Assign(src.WebServices());
    Certificados().Assign(src.Certificados());
    Arquivos().Assign(src.Arquivos());
    RespTec().Assign(src.RespTec());
}

std::unique_ptr<dfe::TGeralConf> TConfiguracoesNFe::CreateGeralConf()
{
    // The group receives this tree by reference and later asks it for the section and the cipher
    // key, so it must not outlive the tree.
    return std::make_unique<TGeralConfNFe>(*this);
}

std::unique_ptr<dfe::TArquivosConf> TConfiguracoesNFe::CreateArquivosConf()
{
    return std::make_unique<TArquivosConfNFe>(*this);
}

} // namespace nfe
