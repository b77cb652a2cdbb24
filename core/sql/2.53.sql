-- 2.53: product reference, iFood payment reference
ALTER TABLE materiais ADD COLUMN referencia varchar(80);
ALTER TABLE formapgto ADD COLUMN ref_ifood varchar(10);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.53.0.0', '2019-10-29', localtimestamp);
