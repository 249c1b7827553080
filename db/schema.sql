-- Vorn station database: every table and column the station reads or writes.
-- Column names keep the station's spelling. Texts are utf8mb4 with case-insensitive
-- collation, but for the password hashes, which are compared exactly.
SET NAMES utf8mb4;
SET default_storage_engine = InnoDB;

CREATE TABLE `mspec` (
  `prod_code` INT NOT NULL,
  `crd_code` VARCHAR(20) NOT NULL DEFAULT '',
  `prod_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `pack_size` VARCHAR(30) NOT NULL DEFAULT '',
  `target` DOUBLE NOT NULL DEFAULT 0,
  `pack_wt` DOUBLE NOT NULL DEFAULT 0,
  `decl_wt` DOUBLE NOT NULL DEFAULT 0,
  `lo_limit` DOUBLE NOT NULL DEFAULT 0,
  `hi_limit` DOUBLE NOT NULL DEFAULT 0,
  `bag_wt` DOUBLE NOT NULL DEFAULT 0,
  `mach_no` INT NOT NULL DEFAULT 0,
  `bld_no` INT NOT NULL DEFAULT 0,
  `bld_name` VARCHAR(60) NOT NULL DEFAULT '',
  `rst_wgt` INT NOT NULL DEFAULT 0,
  `col_our` INT NOT NULL DEFAULT 0,
  `gri_nd` INT NOT NULL DEFAULT 0,
  `flv_int` INT NOT NULL DEFAULT 0,
  `inn_er` VARCHAR(30) NOT NULL DEFAULT '',
  `pack_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `pk2_num` VARCHAR(30) NOT NULL DEFAULT '',
  `pk2_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `pk3_num` VARCHAR(30) NOT NULL DEFAULT '',
  `pk3_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `pk4_num` VARCHAR(30) NOT NULL DEFAULT '',
  `pk4_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `pk5_num` VARCHAR(30) NOT NULL DEFAULT '',
  `pk5_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `ship_no` VARCHAR(30) NOT NULL DEFAULT '',
  `ship_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `spec_inst` VARCHAR(255) NOT NULL DEFAULT '',
  `case_wgt` DOUBLE NOT NULL DEFAULT 0,
  `u_s_case` INT NOT NULL DEFAULT 0,
  `gross_wgt` DOUBLE NOT NULL DEFAULT 0,
  `tolerance` DOUBLE NOT NULL DEFAULT 0,
  `flv_code` INT NOT NULL DEFAULT 0,
  `scan` INT NOT NULL DEFAULT 0,
  `mach_rate` INT NOT NULL DEFAULT 0,
  `SIGMA1L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA2L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA3L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA4L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA5L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA6L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA7L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA8L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA9L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA10L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA11L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA12L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA13L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA14L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA15L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA16L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA17L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA18L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA19L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA20L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA21L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA22L` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA1R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA2R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA3R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA4R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA5R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA6R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA7R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA8R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA9R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA10R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA11R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA12R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA13R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA14R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA15R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA16R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA17R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA18R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA19R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA20R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA21R` DOUBLE NOT NULL DEFAULT 0,
  `SIGMA22R` DOUBLE NOT NULL DEFAULT 0,
  `FILADJ1L` DOUBLE NOT NULL DEFAULT 0,
  `FILADJ1R` DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (`prod_code`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A user is found by the password alone. `password` holds the password itself, as
-- the plant's stations keep it (compared without case), and `password_hash` the
-- Argon2id hash of the upper-cased password in its standard encoded form
-- ("$argon2id$v=19$m=...,t=...,p=...$salt$hash") with the site's salt of `vorn_site`.
-- Which of them a site keeps is its `password_mode` in `vorn_site`: plain, both (the
-- password decides, the hash follows it) or hashed (the hash alone; a new database
-- starts so). Each is found by one indexed lookup.
CREATE TABLE `password` (
  `username` VARCHAR(30) NOT NULL DEFAULT '',
  `password` VARCHAR(255) COLLATE utf8mb4_general_ci NOT NULL DEFAULT '',
  `superuser` INT NOT NULL DEFAULT 0,
  `initials` VARCHAR(10) NOT NULL DEFAULT '',
  `password_hash` VARCHAR(255) COLLATE utf8mb4_bin NOT NULL DEFAULT '',
  PRIMARY KEY (`username`),
  KEY `password_by_password` (`password`),
  KEY `password_by_hash` (`password_hash`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `actions` (
  `LONG_NAM` VARCHAR(31) NOT NULL DEFAULT '',
  `SHRT_NAM` VARCHAR(31) NOT NULL DEFAULT '',
  `ACT_TYPE` VARCHAR(1) NOT NULL DEFAULT '',
  `CALIBRATE` TINYINT NOT NULL DEFAULT 0,
  KEY `actions_by_name` (`LONG_NAM`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `canacts` (
  `LONG_NAM` VARCHAR(31) NOT NULL DEFAULT '',
  `SHRT_NAM` VARCHAR(31) NOT NULL DEFAULT '',
  `ACT_TYPE` VARCHAR(1) NOT NULL DEFAULT '',
  `CALIBRATE` TINYINT NOT NULL DEFAULT 0,
  KEY `canacts_by_name` (`LONG_NAM`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `action` (
  `rec_num` INT NOT NULL AUTO_INCREMENT,
  `machine` INT NOT NULL DEFAULT 0,
  `dat_e` DATE NULL,
  `tim_e` INT NOT NULL DEFAULT 0,
  `act_ion` INT NOT NULL DEFAULT 0,
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `cas_es` INT NOT NULL DEFAULT 0,
  `pro_duct` INT NOT NULL DEFAULT 0,
  `des_cr` VARCHAR(80) NOT NULL DEFAULT '',
  `f_o_n` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`rec_num`),
  KEY `action_by_machine` (`machine`, `dat_e`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `action_det` (
  `machine` INT NOT NULL,
  `dat_e` DATE NULL,
  `tim_e` INT NOT NULL DEFAULT 0,
  `operator` VARCHAR(30) NOT NULL DEFAULT '',
  `act_ion` INT NOT NULL DEFAULT 0,
  `act_desc` VARCHAR(80) NOT NULL DEFAULT '',
  `cas_es` INT NOT NULL DEFAULT 0,
  `pro_duct` INT NOT NULL DEFAULT 0,
  `des_cr` VARCHAR(80) NOT NULL DEFAULT '',
  PRIMARY KEY (`machine`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `netwgt` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `prod_uct` INT NOT NULL DEFAULT 0,
  `decl_wt` DOUBLE NOT NULL DEFAULT 0,
  `lt_wgt` DOUBLE NOT NULL DEFAULT 0,
  `rt_wgt` DOUBLE NOT NULL DEFAULT 0,
  `bag_wgt` DOUBLE NOT NULL DEFAULT 0,
  `shif_t` INT NOT NULL DEFAULT 0,
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `dat_tim` DATETIME NULL,
  `f_o_n` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `gatelogs` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `pro_duct` INT NOT NULL DEFAULT 0,
  `bin_no` INT NOT NULL DEFAULT 0,
  `blend_no` INT NOT NULL DEFAULT 0,
  `com_ment` VARCHAR(10) NOT NULL DEFAULT '',
  `rdy_at` VARCHAR(20) NOT NULL DEFAULT '',
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `dat_e` DATETIME NULL,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `lineclr` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `dat_e` DATE NULL,
  `tim_e` INT NOT NULL DEFAULT 0,
  `op_name` VARCHAR(30) NOT NULL DEFAULT '',
  `line_clr` VARCHAR(3) NOT NULL DEFAULT '',
  `pro_duct` INT NOT NULL DEFAULT 0,
  `f_o_n` INT NOT NULL DEFAULT 0,
  `mach_no` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `toolchk` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `dat_e` DATE NULL,
  `tim_e` INT NOT NULL DEFAULT 0,
  `op_name` VARCHAR(30) NOT NULL DEFAULT '',
  `tool_chk` VARCHAR(3) NOT NULL DEFAULT '',
  `mach_no` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `toolchk_by_machine` (`mach_no`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `qc_prod` (
  `machine_no` INT NOT NULL,
  `product` VARCHAR(20) NOT NULL DEFAULT '',
  `machine_op` VARCHAR(30) NOT NULL DEFAULT '',
  `qc_name` VARCHAR(30) NOT NULL DEFAULT '',
  `release` INT NOT NULL DEFAULT 0,
  `decl_wt` DOUBLE NOT NULL DEFAULT 0,
  `memo` VARCHAR(255) NOT NULL DEFAULT '',
  `tare_wgt` DOUBLE NOT NULL DEFAULT 0,
  `qc_date` DATETIME NULL,
  `avg_wgt` DOUBLE NOT NULL DEFAULT 0,
  `samp_cnt` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`machine_no`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `qc_done` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `machine` INT NOT NULL DEFAULT 0,
  `prod_code` VARCHAR(20) NOT NULL DEFAULT '',
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `avg_wgt` DOUBLE NOT NULL DEFAULT 0,
  `decl_wt` DOUBLE NOT NULL DEFAULT 0,
  `tare_wgt` DOUBLE NOT NULL DEFAULT 0,
  `done_date` DATETIME NULL,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `weight` (
  `id` BIGINT NOT NULL AUTO_INCREMENT,
  `machine` INT NOT NULL DEFAULT 0,
  `dat_e` DATE NULL,
  `tim_e` INT NOT NULL DEFAULT 0,
  `pack_size` DOUBLE NOT NULL DEFAULT 0,
  `act_wgt` DOUBLE NOT NULL DEFAULT 0,
  `fill_head` INT NOT NULL DEFAULT 0,
  `defective` TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `weight_by_machine` (`machine`, `dat_e`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `avgwgt` (
  `mach_no` INT NOT NULL,
  `average` DOUBLE NOT NULL DEFAULT 0,
  `prod_code` INT NOT NULL DEFAULT 0,
  `decl_wt` DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (`mach_no`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `zlabel` (
  `PROD_CODE` INT NOT NULL,
  `PROD_DESC` VARCHAR(80) NOT NULL DEFAULT '',
  `TEXT_1` VARCHAR(80) NOT NULL DEFAULT '',
  `LINE_1` INT NOT NULL DEFAULT 0,
  `SIZE_1` INT NOT NULL DEFAULT 0,
  `TEXT_2` VARCHAR(80) NOT NULL DEFAULT '',
  `LINE_2` INT NOT NULL DEFAULT 0,
  `SIZE_2` INT NOT NULL DEFAULT 0,
  `TEXT_3` VARCHAR(80) NOT NULL DEFAULT '',
  `LINE_3` INT NOT NULL DEFAULT 0,
  `SIZE_3` INT NOT NULL DEFAULT 0,
  `TEXT_4` VARCHAR(80) NOT NULL DEFAULT '',
  `LINE_4` INT NOT NULL DEFAULT 0,
  `SIZE_4` INT NOT NULL DEFAULT 0,
  `TEXT_5` VARCHAR(80) NOT NULL DEFAULT '',
  `LINE_5` INT NOT NULL DEFAULT 0,
  `SIZE_5` INT NOT NULL DEFAULT 0,
  `TEXT_6` VARCHAR(80) NOT NULL DEFAULT '',
  `LINE_6` INT NOT NULL DEFAULT 0,
  `SIZE_6` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`PROD_CODE`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `satolabel` (
  `PROD_CODE` INT NOT NULL,
  `PROD_DESC` VARCHAR(80) NOT NULL DEFAULT '',
  `TEXT_1` VARCHAR(80) NOT NULL DEFAULT '',
  `X_1` INT NOT NULL DEFAULT 0,
  `Y_1` INT NOT NULL DEFAULT 0,
  `SIZE_1` INT NOT NULL DEFAULT 0,
  `TEXT_2` VARCHAR(80) NOT NULL DEFAULT '',
  `X_2` INT NOT NULL DEFAULT 0,
  `Y_2` INT NOT NULL DEFAULT 0,
  `SIZE_2` INT NOT NULL DEFAULT 0,
  `TEXT_3` VARCHAR(80) NOT NULL DEFAULT '',
  `X_3` INT NOT NULL DEFAULT 0,
  `Y_3` INT NOT NULL DEFAULT 0,
  `SIZE_3` INT NOT NULL DEFAULT 0,
  `TEXT_4` VARCHAR(80) NOT NULL DEFAULT '',
  `X_4` INT NOT NULL DEFAULT 0,
  `Y_4` INT NOT NULL DEFAULT 0,
  `SIZE_4` INT NOT NULL DEFAULT 0,
  `TEXT_5` VARCHAR(80) NOT NULL DEFAULT '',
  `X_5` INT NOT NULL DEFAULT 0,
  `Y_5` INT NOT NULL DEFAULT 0,
  `SIZE_5` INT NOT NULL DEFAULT 0,
  `TEXT_6` VARCHAR(80) NOT NULL DEFAULT '',
  `X_6` INT NOT NULL DEFAULT 0,
  `Y_6` INT NOT NULL DEFAULT 0,
  `SIZE_6` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`PROD_CODE`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `barcode` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `pro_duct` INT NOT NULL DEFAULT 0,
  `des_cr` VARCHAR(80) NOT NULL DEFAULT '',
  `upc_code` VARCHAR(40) NOT NULL DEFAULT '',
  `bar_code` VARCHAR(40) NOT NULL DEFAULT '',
  `chk_bag` INT NOT NULL DEFAULT 0,
  `con_firm` INT NOT NULL DEFAULT 0,
  `com_ment` VARCHAR(255) NOT NULL DEFAULT '',
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `dat_e` VARCHAR(19) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `upc` (
  `prod_code` INT NOT NULL,
  `upc_code` VARCHAR(40) NOT NULL DEFAULT '',
  KEY `upc_by_product` (`prod_code`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `pkgmat` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `tim_e` VARCHAR(10) NOT NULL DEFAULT '',
  `dat_e` VARCHAR(19) NOT NULL DEFAULT '',
  `supp_lier` VARCHAR(60) NOT NULL DEFAULT '',
  `lfilm_icode` INT NOT NULL DEFAULT 0,
  `lfilm_box1` VARCHAR(30) NOT NULL DEFAULT '',
  `lfilm_box2` VARCHAR(30) NOT NULL DEFAULT '',
  `rfilm_icode` INT NOT NULL DEFAULT 0,
  `rfilm_box1` VARCHAR(30) NOT NULL DEFAULT '',
  `rfilm_box2` VARCHAR(30) NOT NULL DEFAULT '',
  `valve_icode` INT NOT NULL DEFAULT 0,
  `valve_serial` VARCHAR(30) NOT NULL DEFAULT '',
  `can_icode` INT NOT NULL DEFAULT 0,
  `can_bcode` VARCHAR(40) NOT NULL DEFAULT '',
  `metalend_icode` INT NOT NULL DEFAULT 0,
  `metalend_bcode` VARCHAR(40) NOT NULL DEFAULT '',
  `overcap_icode` INT NOT NULL DEFAULT 0,
  `overcap_shpord` VARCHAR(30) NOT NULL DEFAULT '',
  `filter_icode` INT NOT NULL DEFAULT 0,
  `filter_rrb` VARCHAR(30) NOT NULL DEFAULT '',
  `filter_pos` VARCHAR(30) NOT NULL DEFAULT '',
  `pro_duct` INT NOT NULL DEFAULT 0,
  `op_name` VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `matsup` (
  `prod_code` INT NOT NULL,
  `supp_lier` VARCHAR(60) NOT NULL DEFAULT '',
  `sup_no` INT NOT NULL DEFAULT 0,
  `top_lbl1` VARCHAR(30) NOT NULL DEFAULT '',
  `top_box1` INT NOT NULL DEFAULT 0,
  `top_lbl2` VARCHAR(30) NOT NULL DEFAULT '',
  `top_box2` INT NOT NULL DEFAULT 0,
  `mid_lbl1` VARCHAR(30) NOT NULL DEFAULT '',
  `mid_box1` INT NOT NULL DEFAULT 0,
  `mid_lbl2` VARCHAR(30) NOT NULL DEFAULT '',
  `mid_box2` INT NOT NULL DEFAULT 0,
  `low_lbl1` VARCHAR(30) NOT NULL DEFAULT '',
  `low_box1` INT NOT NULL DEFAULT 0,
  KEY `matsup_by_product` (`prod_code`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `icabag` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `pro_duct` INT NOT NULL DEFAULT 0,
  `shif_t` INT NOT NULL DEFAULT 0,
  `dat_tim` DATETIME NULL,
  `line_chk` TINYINT NOT NULL DEFAULT 0,
  `start_chk` TINYINT NOT NULL DEFAULT 0,
  `bag_rec` VARCHAR(40) NOT NULL DEFAULT '',
  `bag_film` INT NOT NULL DEFAULT 0,
  `bag_ship` VARCHAR(40) NOT NULL DEFAULT '',
  `bag_dc` VARCHAR(40) NOT NULL DEFAULT '',
  `ship_dc` VARCHAR(40) NOT NULL DEFAULT '',
  `shel_f` INT NOT NULL DEFAULT 0,
  `valv_e` TINYINT NOT NULL DEFAULT 0,
  `blend_no` INT NOT NULL DEFAULT 0,
  `blend_desc` VARCHAR(60) NOT NULL DEFAULT '',
  `dom_rec` VARCHAR(40) NOT NULL DEFAULT '',
  `cont_rol` VARCHAR(40) NOT NULL DEFAULT '',
  `qa_cup` TINYINT NOT NULL DEFAULT 0,
  `rqa_typ` VARCHAR(40) NOT NULL DEFAULT '',
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `qa_init` VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `dtlogs` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `shif_t` INT NOT NULL DEFAULT 0,
  `mach_no` INT NOT NULL DEFAULT 0,
  `pro_duct` INT NOT NULL DEFAULT 0,
  `str_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `str_tim` INT NOT NULL DEFAULT 0,
  `mat_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `mat_tim` INT NOT NULL DEFAULT 0,
  `rst_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `rst_tim` INT NOT NULL DEFAULT 0,
  `mech_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `mech_tim` INT NOT NULL DEFAULT 0,
  `qa_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `qa_tim` INT NOT NULL DEFAULT 0,
  `film_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `film_tim` INT NOT NULL DEFAULT 0,
  `clean_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `clean_tim` INT NOT NULL DEFAULT 0,
  `co_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `co_tim` INT NOT NULL DEFAULT 0,
  `resto_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `resto_tim` INT NOT NULL DEFAULT 0,
  `per_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `per_tim` INT NOT NULL DEFAULT 0,
  `down_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `down_tim` INT NOT NULL DEFAULT 0,
  `pro_cod` VARCHAR(40) NOT NULL DEFAULT '',
  `pro_cnt` INT NOT NULL DEFAULT 0,
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `dat_tim` DATETIME NULL,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `can603` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `rdate` DATETIME NULL,
  `inits` VARCHAR(10) NOT NULL DEFAULT '',
  `input` VARCHAR(20) NOT NULL DEFAULT '',
  `value` TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `procedures` (
  `procid` INT NOT NULL,
  `shrtname` VARCHAR(40) NOT NULL DEFAULT '',
  `description` VARCHAR(255) NOT NULL DEFAULT '',
  `urlpath` VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (`procid`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `cntrl` (
  `name` VARCHAR(30) NOT NULL DEFAULT '',
  `idlastnmb` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`name`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `notifmsg` (
  `machine` INT NOT NULL,
  `MSGTEXT` TEXT NULL,
  `notif_flag` TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (`machine`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `flavbatch` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `prod_code` INT NOT NULL DEFAULT 0,
  `blend_no` INT NOT NULL DEFAULT 0,
  `blend_desc` VARCHAR(60) NOT NULL DEFAULT '',
  `gri_nd` INT NOT NULL DEFAULT 0,
  `lot_num` VARCHAR(30) NOT NULL DEFAULT '',
  `flav_code` INT NOT NULL DEFAULT 0,
  `flav_desc` VARCHAR(60) NOT NULL DEFAULT '',
  `ing_code1` INT NOT NULL DEFAULT 0,
  `bat_ches` INT NOT NULL DEFAULT 0,
  `user_name` VARCHAR(30) NOT NULL DEFAULT '',
  `dat_e` DATETIME NULL,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `wbss` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `SS_NUM` INT NOT NULL DEFAULT 0,
  `ORDER_NO` VARCHAR(30) NOT NULL DEFAULT '',
  `PROD_CODE` INT NOT NULL DEFAULT 0,
  `PROD_DESC` VARCHAR(80) NOT NULL DEFAULT '',
  `SAP_CODE` INT NOT NULL DEFAULT 0,
  `BLEND_NO` INT NOT NULL DEFAULT 0,
  `BLEND_DESC` VARCHAR(60) NOT NULL DEFAULT '',
  `WEIGHT` INT NOT NULL DEFAULT 0,
  `DAT_E` VARCHAR(19) NOT NULL DEFAULT '',
  `TIM_E` INT NOT NULL DEFAULT 0,
  `WB_DATE` DATETIME NULL,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The efficiency graphs of the earlier build.
CREATE TABLE `effic` (
  `prod_code` INT NOT NULL,
  `M1` INT NOT NULL DEFAULT 0,
  `M2` INT NOT NULL DEFAULT 0,
  `M3` INT NOT NULL DEFAULT 0,
  `M4` INT NOT NULL DEFAULT 0,
  `M5` INT NOT NULL DEFAULT 0,
  `M6` INT NOT NULL DEFAULT 0,
  `M7` INT NOT NULL DEFAULT 0,
  `M8` INT NOT NULL DEFAULT 0,
  `M9` INT NOT NULL DEFAULT 0,
  `M10` INT NOT NULL DEFAULT 0,
  `M11` INT NOT NULL DEFAULT 0,
  `M12` INT NOT NULL DEFAULT 0,
  `M13` INT NOT NULL DEFAULT 0,
  `M14` INT NOT NULL DEFAULT 0,
  `M15` INT NOT NULL DEFAULT 0,
  `M16` INT NOT NULL DEFAULT 0,
  `M17` INT NOT NULL DEFAULT 0,
  `M18` INT NOT NULL DEFAULT 0,
  `M19` INT NOT NULL DEFAULT 0,
  `M20` INT NOT NULL DEFAULT 0,
  `M21` INT NOT NULL DEFAULT 0,
  `M22` INT NOT NULL DEFAULT 0,
  `pack_count` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`prod_code`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `oeegraph` (
  `machine` INT NOT NULL DEFAULT 0,
  `prod_code` INT NOT NULL DEFAULT 0,
  `cases` INT NOT NULL DEFAULT 0,
  `oee` INT NOT NULL DEFAULT 0
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;


-- The station's own: per queue file of a station (its id), the last batch of records
-- its record writer delivered, with the batch's first and last record number. A batch
-- from a number at or below the last one delivered was applied, so it is never
-- applied twice; the writer drops a queue's older rows as it delivers.
CREATE TABLE `vorn_delivered` (
  `queue_id` CHAR(32) NOT NULL,
  `first_seq` BIGINT NOT NULL,
  `last_seq` BIGINT NOT NULL,
  `delivered_at` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (`queue_id`, `first_seq`),
  KEY `vorn_delivered_last` (`queue_id`, `last_seq`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The station's own: settings of the whole site kept in its database rather than in
-- each station's files. `password_salt` (16 random bytes in unpadded base64) salts
-- every password hash of the site; the first station that needs it makes it.
-- `password_mode` says how passwords are kept (see `password`).
CREATE TABLE `vorn_site` (
  `name` VARCHAR(64) NOT NULL,
  `value` VARCHAR(255) COLLATE utf8mb4_bin NOT NULL DEFAULT '',
  PRIMARY KEY (`name`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT INTO `vorn_site` (`name`, `value`) VALUES ('password_mode', 'hashed');

-- The station's own: one row per production run (from the change-over's bag tare to
-- the next change-over, the end of the shift or the station's close): the net-content
-- figures of every bag weighed in production against the declared weight (Qn) and
-- each head's capability against the tolerance limits (lsl, usl). See the README's
-- "Net content and capability".
CREATE TABLE `vorn_run_summary` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `mach_no` INT NOT NULL DEFAULT 0,
  `prod_code` INT NOT NULL DEFAULT 0,
  `op_init` VARCHAR(10) NOT NULL DEFAULT '',
  `started` DATETIME NULL,
  `ended` DATETIME NULL,
  `qn` DOUBLE NOT NULL DEFAULT 0,
  `tne` DOUBLE NOT NULL DEFAULT 0,
  `t1` DOUBLE NOT NULL DEFAULT 0,
  `t2` DOUBLE NOT NULL DEFAULT 0,
  `bags` INT NOT NULL DEFAULT 0,
  `mean` DOUBLE NOT NULL DEFAULT 0,
  `std_dev` DOUBLE NOT NULL DEFAULT 0,
  `below_t1` INT NOT NULL DEFAULT 0,
  `below_t2` INT NOT NULL DEFAULT 0,
  `verdict` VARCHAR(30) NOT NULL DEFAULT '',
  `lsl` DOUBLE NOT NULL DEFAULT 0,
  `usl` DOUBLE NOT NULL DEFAULT 0,
  `l_bags` INT NOT NULL DEFAULT 0,
  `l_mean` DOUBLE NOT NULL DEFAULT 0,
  `l_std_dev` DOUBLE NOT NULL DEFAULT 0,
  `l_cp` DOUBLE NOT NULL DEFAULT 0,
  `l_cpk` DOUBLE NOT NULL DEFAULT 0,
  `r_bags` INT NOT NULL DEFAULT 0,
  `r_mean` DOUBLE NOT NULL DEFAULT 0,
  `r_std_dev` DOUBLE NOT NULL DEFAULT 0,
  `r_cp` DOUBLE NOT NULL DEFAULT 0,
  `r_cpk` DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `vorn_run_summary_by_product` (`prod_code`, `started`)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
