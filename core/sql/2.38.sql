-- 2.38: fiscal route of payment forms, wholesale price
ALTER TABLE formapgto ADD COLUMN emite_fiscal boolean NOT NULL DEFAULT false;
ALTER TABLE formapgto ADD COLUMN tipo_fiscal integer NOT NULL DEFAULT 0;
ALTER TABLE materiais ADD COLUMN valor_atacado numeric(15,2) NOT NULL DEFAULT 0;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.38.0.0', '2018-04-27', localtimestamp);
