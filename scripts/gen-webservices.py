#!/usr/bin/env python3
"""Builds the built-in NF-e/NFC-e service address table (INI text) from data/nfe-webservices.tsv.

Usage: scripts/gen-webservices.py [input.tsv] [output.ini]
Defaults: data/nfe-webservices.tsv -> data/DAZuNFeServicos.ini (relative to the repository root).

Rows that do not hold a usable address (unknown environment, text that is not an address) are skipped
and listed on stderr. A state whose every service address equals the one of a shared authority (SVRS,
SVAN) of the same model and environment gets "Usar=<that section>" and keeps only its own keys
(QR-code and consultation pages, or addresses that differ). The contingency authorities (SVC-AN,
SVC-RS) keep exactly the services listed for them."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'data', 'nfe-webservices.tsv')
DST = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'data', 'DAZuNFeServicos.ini')

STATES = ['AC', 'AL', 'AP', 'AM', 'BA', 'CE', 'DF', 'ES', 'GO', 'MA', 'MG', 'MS', 'MT', 'PA', 'PB', 'PE',
          'PI', 'PR', 'RJ', 'RN', 'RO', 'RS', 'RR', 'SC', 'SE', 'SP', 'TO']
PLACES = {
    'NFe': STATES + ['SVAN', 'SVRS', 'SVC-AN', 'SVC-RS', 'AN'],
    'NFCe': STATES + ['SVAN', 'SVRS'],
}
SHARED = {'NFe': ['SVRS', 'SVAN'], 'NFCe': ['SVRS']}
CONTINGENCY = {'SVC-AN', 'SVC-RS'}
MODELS = {'55': 'NFe', '65': 'NFCe'}
ENVS = {'producao': 'P', 'homologacao': 'H'}
AUTHORITY_NAMES = {'SVCAN': 'SVC-AN', 'SVCRS': 'SVC-RS'}

# Published service name -> table key (service name + "_" + version, or a bare key).
KEYS = {
    'NFeStatusServico': 'NfeStatusServico_4.00',
    'NFeAutorizacao': 'NfeAutorizacao_4.00',
    'NFeRetAutorizacao': 'NfeRetAutorizacao_4.00',
    'NFeConsultaProtocolo': 'NfeConsultaProtocolo_4.00',
    'NFeInutilizacao': 'NfeInutilizacao_4.00',
    'NFeRecepcaoEvento': 'RecepcaoEvento_4.00',
    'NFeConsultaCadastro': 'NfeConsultaCadastro_4.00',
    'NFeDistribuicaoDFe': 'NFeDistribuicaoDFe_1.01',
    'CscNFCe': 'AdministrarCSCNFCe_1.00',
    'RecepcaoEPEC': 'EventoEPEC_1.00',
    'EPECStatusServico': 'EPECStatusServico_1.00',
    'NFeConsultaQR': 'URL-QRCode',
    'urlChave': 'URL-ConsultaNFCe',
}
OWN_KEYS = {'URL-QRCode', 'URL-ConsultaNFCe'}

NS = 'http://www.portalfiscal.inf.br/nfe'
SOAP_KEYS = ['NFeAutorizacao_4.00', 'NFeRetAutorizacao_4.00', 'NfeInutilizacao_4.00',
             'NFeConsultaProtocolo_4.00', 'NFeStatusServico_4.00', 'RecepcaoEvento_4.00',
             'CadConsultaCadastro_4.00']
SOAP_SECTIONS = {
    'WSDL_V4': ['/wsdl/NFeAutorizacao4', '/wsdl/NFeRetAutorizacao4', '/wsdl/NFeInutilizacao4',
                '/wsdl/NFeConsultaProtocolo4', '/wsdl/NFeStatusServico4', '/wsdl/NFeRecepcaoEvento4',
                '/wsdl/CadConsultaCadastro4'],
    'WSDL_V4_SP': ['/wsdl/NfeAutorizacao4', '/wsdl/NfeRetAutorizacao4', '/wsdl/NfeInutilizacao4',
                   '/wsdl/NfeConsulta4', '/wsdl/NfeStatusServico4', '/wsdl/RecepcaoEvento4',
                   '/wsdl/CadConsultaCadastro4'],
    'SOAP_V4_BA': ['/wsdl/NFeAutorizacao4/nfeAutorizacaoLote', '/wsdl/NFeRetAutorizacao4/nfeRetAutorizacaoLote',
                   '/wsdl/NFeInutilizacao4/nfeInutilizacaoNF', '/wsdl/NFeConsulta4/nfeConsultaNF',
                   '/wsdl/NFeStatusServico4/nfeStatusServicoNF', '/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEventoNF',
                   '/wsdl/CadConsultaCadastro4/consultaCadastro'],
}
SOAP_SECTIONS['SOAP_V4'] = [p + a for p, a in zip(SOAP_SECTIONS['WSDL_V4'], [
    '/nfeAutorizacaoLote', '/nfeRetAutorizacaoLote', '/nfeInutilizacaoNF', '/nfeConsultaNF',
    '/nfeStatusServicoNF', '/nfeRecepcaoEvento', '/consultaCadastro'])]
SOAP_SECTIONS['SOAP_V4_SP'] = [p + a for p, a in zip(SOAP_SECTIONS['WSDL_V4_SP'], [
    '/nfeAutorizacaoLote', '/nfeRetAutorizacaoLote', '/nfeInutilizacaoNF', '/nfeConsultaNF',
    '/nfeStatusServicoNF', '/nfeRecepcaoEventoNF', '/consultaCadastro'])]
SOAP_ORDER = ['WSDL_V4', 'SOAP_V4', 'WSDL_V4_SP', 'SOAP_V4_SP', 'SOAP_V4_BA']

ADDRESS = re.compile(r'^(https?://)?[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+(:\d+)?(/\S*)?$')


def main():
    table = {}      # section -> {key: address}
    skipped = []
    with open(SRC, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#') or line.startswith('model\t'):
                continue
            cols = line.split('\t')
            if len(cols) != 5:
                skipped.append((n, line, 'wrong number of columns'))
                continue
            model, authority, env, service, address = [c.strip() for c in cols]
            if model in MODELS and env in ENVS and service not in KEYS:
                skipped.append((n, line, 'service the program does not call'))
                continue
            if model not in MODELS or env not in ENVS or not ADDRESS.match(address):
                skipped.append((n, line, 'not a usable address row'))
                continue
            place = AUTHORITY_NAMES.get(authority, authority)
            if place not in PLACES[MODELS[model]]:
                skipped.append((n, line, 'unknown authority'))
                continue
            section = '%s_%s_%s' % (MODELS[model], place, ENVS[env])
            table.setdefault(section, {})[KEYS[service]] = address

    out = ['; Service addresses of the NF-e (model 55) and NFC-e (model 65) web services.',
           '; Generated by scripts/gen-webservices.py from data/nfe-webservices.tsv: edit the list, not this file.',
           '']
    redirects = []
    for model in ('NFe', 'NFCe'):
        for place in PLACES[model]:
            for env in ('P', 'H'):
                section = '%s_%s_%s' % (model, place, env)
                own = dict(table.get(section, {}))
                usar = None
                services = {k: v for k, v in own.items() if k not in OWN_KEYS}
                # A contingency authority offers only its own services (no voiding, no register
                # query): it never borrows the missing ones from the authority whose hosts it uses.
                if place not in SHARED[model] and place not in CONTINGENCY and services:
                    for shared in SHARED[model]:
                        target = table.get('%s_%s_%s' % (model, shared, env), {})
                        if all(target.get(k) == v for k, v in services.items()):
                            usar = '%s_%s_%s' % (model, shared, env)
                            own = {k: v for k, v in own.items() if k in OWN_KEYS}
                            redirects.append((section, usar))
                            break
                out.append('[%s]' % section)
                if usar:
                    out.append('Usar=%s' % usar)
                if model == 'NFe' and place == 'BA':
                    out.append('SoapAction=SOAP_V4_BA')
                for key in sorted(own, key=str.upper):
                    out.append('%s=%s' % (key, own[key]))
                out.append('')
    for section in SOAP_ORDER:
        out.append('[%s]' % section)
        for key, path in zip(SOAP_KEYS, SOAP_SECTIONS[section]):
            out.append('%s=%s%s' % (key, NS, path))
        out.append('')

    with open(DST, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(out))
    for n, line, why in skipped:
        print('skipped line %d (%s): %s' % (n, why, line), file=sys.stderr)
    empty = [s for s in (l[1:-1] for l in out if l.startswith('[')) if s not in table
             and not any(s == r[0] for r in redirects) and s not in SOAP_SECTIONS]
    if empty:
        print('sections without addresses: ' + ', '.join(empty), file=sys.stderr)


if __name__ == '__main__':
    main()
