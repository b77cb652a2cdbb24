-- 2.42: agreements, map of the sale
CREATE TABLE convenio (
    id_convenio serial NOT NULL,
    id_empresa integer NOT NULL,
    descricao varchar(200),
    CONSTRAINT pk_convenio PRIMARY KEY (id_convenio, id_empresa)
);

ALTER TABLE venda ADD COLUMN mapa varchar(25);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.42.0.0', '2018-07-24', localtimestamp);
