-- 2.33: optionals per product, accent-free search, backup account
CREATE TABLE materiais_opcional (
    id_material integer NOT NULL,
    id_empresa integer NOT NULL,
    id_opcional integer NOT NULL,
    CONSTRAINT pk_materiais_opcional PRIMARY KEY (id_material, id_empresa, id_opcional)
);

CREATE EXTENSION IF NOT EXISTS unaccent;

ALTER TABLE materiais ADD COLUMN data_inicio_promocao date;
ALTER TABLE materiais ADD COLUMN data_fim_promocao date;
ALTER TABLE materiais ADD COLUMN valor_promocao numeric(10,2) DEFAULT 0;

ALTER TABLE empresas ADD COLUMN usuario_dropbox varchar(100);
ALTER TABLE empresas ADD COLUMN senha_dropbox varchar(100);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.33.0.0', '2018-03-16', localtimestamp);
