-- 2.52: NF-e addressed to the company
CREATE TABLE nfe_manifestacao (
    data_emissao date,
    situacao varchar(20),
    valor numeric(15,2),
    emitente_razao_social varchar(100),
    status varchar(40),
    emitente_cnpj varchar(20),
    codigo integer NOT NULL,
    chave varchar(100),
    nsu varchar(40),
    manifestacao varchar(60),
    emitente_ie varchar(20),
    codigo_empresa varchar(6) NOT NULL,
    data_entrada date,
    CONSTRAINT pk_nfe_manifestacao PRIMARY KEY (codigo)
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.52.0.0', '2019-10-23', localtimestamp);
