-- A small plant for the demo and the tests: products, actions, users, label
-- layouts, suppliers, bar codes, procedures, machine rates, a notification.
SET NAMES utf8mb4;

INSERT INTO `mspec` (`prod_code`, `crd_code`, `prod_desc`, `pack_size`, `target`, `pack_wt`, `decl_wt`, `lo_limit`, `hi_limit`, `bag_wt`, `mach_no`, `bld_no`, `bld_name`, `rst_wgt`, `col_our`, `gri_nd`, `flv_int`, `inn_er`, `pack_desc`, `pk2_num`, `pk2_desc`, `ship_no`, `ship_desc`, `spec_inst`, `case_wgt`, `u_s_case`, `gross_wgt`, `tolerance`, `flv_code`, `scan`, `mach_rate`, `SIGMA1L`, `SIGMA2L`, `SIGMA3L`, `SIGMA4L`, `SIGMA5L`, `SIGMA6L`, `SIGMA7L`, `SIGMA8L`, `SIGMA9L`, `SIGMA10L`, `SIGMA11L`, `SIGMA12L`, `SIGMA13L`, `SIGMA14L`, `SIGMA15L`, `SIGMA16L`, `SIGMA17L`, `SIGMA18L`, `SIGMA19L`, `SIGMA20L`, `SIGMA21L`, `SIGMA22L`, `SIGMA1R`, `SIGMA2R`, `SIGMA3R`, `SIGMA4R`, `SIGMA5R`, `SIGMA6R`, `SIGMA7R`, `SIGMA8R`, `SIGMA9R`, `SIGMA10R`, `SIGMA11R`, `SIGMA12R`, `SIGMA13R`, `SIGMA14R`, `SIGMA15R`, `SIGMA16R`, `SIGMA17R`, `SIGMA18R`, `SIGMA19R`, `SIGMA20R`, `SIGMA21R`, `SIGMA22R`, `FILADJ1L`, `FILADJ1R`) VALUES
  (512, 'C-10512', 'House Blend Ground', '340 g', 2.0, 352.0, 340.0, 5.0, 5.0, 12.0, 5, 101, 'House Blend', 55, 62, 1, 0, '30340', 'House Blend Ground film', 'V-100', 'Degassing valve', 'S-512', 'Shipper 12 x 340 g', 'Check the valve on every bag.', 4.68, 12, 5.18, 9.0, 0, 1, 60, 1.6, 1.7, 1.5, 1.6, 1.7, 1.5, 1.6, 1.7, 1.5, 1.6, 1.7, 1.5, 1.6, 1.7, 1.5, 1.6, 1.7, 1.5, 1.6, 1.7, 1.5, 1.6, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.65, 1.5, 1.2, 1.32),
  (620, 'C-10620', 'Decaf Ground', '283 g', 2.0, 295.0, 283.0, 4.0, 4.0, 12.0, 5, 204, 'Swiss Decaf', 55, 62, 2, 0, '30283', 'Decaf Ground film', 'V-100', 'Degassing valve', 'S-620', 'Shipper 12 x 283 g', 'Check the valve on every bag.', 4.0, 12, 4.5, 8.0, 0, 1, 60, 1.3, 1.4, 1.2, 1.3, 1.4, 1.2, 1.3, 1.4, 1.2, 1.3, 1.4, 1.2, 1.3, 1.4, 1.2, 1.3, 1.4, 1.2, 1.3, 1.4, 1.2, 1.3, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.35, 1.2, 1.0, 1.1),
  (4711, 'C-14711', 'Dark Roast Whole Bean', '454 g', 3.0, 468.0, 454.0, 6.0, 6.0, 14.0, 10, 10310, 'Dark Roast', 55, 62, 9, 0, '30454', 'Dark Roast Whole Bean film', 'V-100', 'Degassing valve', 'S-4711', 'Shipper 12 x 454 g', 'Check the valve on every bag.', 6.05, 12, 6.55, 10.0, 0, 1, 60, 1.9, 2.0, 1.8, 1.9, 2.0, 1.8, 1.9, 2.0, 1.8, 1.9, 2.0, 1.8, 1.9, 2.0, 1.8, 1.9, 2.0, 1.8, 1.9, 2.0, 1.8, 1.9, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.95, 1.8, 1.5, 1.65),
  (907, 'C-10907', 'Colombia Supremo', '907 g', 4.0, 925.0, 907.0, 8.0, 8.0, 18.0, 21, 10415, 'Colombia', 55, 62, 3, 0, '30907', 'Colombia Supremo film', 'V-100', 'Degassing valve', 'S-907', 'Shipper 12 x 907 g', 'Check the valve on every bag.', 11.48, 12, 11.98, 15.0, 0, 1, 60, 2.5, 2.6, 2.4, 2.5, 2.6, 2.4, 2.5, 2.6, 2.4, 2.5, 2.6, 2.4, 2.5, 2.6, 2.4, 2.5, 2.6, 2.4, 2.5, 2.6, 2.4, 2.5, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.55, 2.4, 2.0, 2.2),
  (1000, 'C-11000', 'Espresso Bar 1 kg', '1 kg', 5.0, 1020.0, 1000.0, 10.0, 10.0, 20.0, 21, 10520, 'Espresso', 55, 62, 1, 0, '31000', 'Espresso Bar 1 kg film', 'V-100', 'Degassing valve', 'S-1000', 'Shipper 12 x 1 kg', 'Check the valve on every bag.', 12.6, 12, 13.1, 15.0, 0, 1, 60, 2.9, 3.0, 2.8, 2.9, 3.0, 2.8, 2.9, 3.0, 2.8, 2.9, 3.0, 2.8, 2.9, 3.0, 2.8, 2.9, 3.0, 2.8, 2.9, 3.0, 2.8, 2.9, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.95, 2.8, 2.2, 2.42);

INSERT INTO `actions` (`LONG_NAM`, `SHRT_NAM`, `ACT_TYPE`, `CALIBRATE`) VALUES
  ('00 Start of Shift', 'Start', 'S', 0),
  ('01 Production', 'Prod', 'P', 0),
  ('02 Pause', 'Pause', 'D', 0),
  ('03 Standby', 'Standby', '', 0),
  ('04 Change Over', 'Change', 'C', 1),
  ('05 Packaging Change', 'Pkg', 'R', 0),
  ('06 Mechanical Stop', 'Mech', 'D', 1),
  ('07 Material Wait', 'Mat', 'D', 0),
  ('08 Cleaning', 'Clean', 'D', 0),
  ('09 QA Hold', 'QA', 'D', 0),
  ('10 Film Change', 'Film', 'D', 0),
  ('11 Roaster Wait', 'Roast', 'D', 0),
  ('12 Meeting', 'Meet', 'D', 0),
  ('13 Training', 'Train', 'D', 0),
  ('14 Lunch', 'Lunch', 'D', 0),
  ('15 Break', 'Break', 'D', 0),
  ('16 Maintenance', 'Maint', 'D', 1),
  ('17 Midnight Logout', 'Midnight', 'M', 0),
  ('18 End of Shift', 'End', 'E', 0);

INSERT INTO `canacts` (`LONG_NAM`, `SHRT_NAM`, `ACT_TYPE`, `CALIBRATE`) VALUES
  ('00 Start of Shift', 'Start', 'S', 0),
  ('01 Can Line Run', 'Prod', 'P', 0),
  ('02 Pause', 'Pause', 'D', 0),
  ('03 Standby', 'Standby', '', 0),
  ('04 Change Over', 'Change', 'C', 1),
  ('05 Packaging Change', 'Pkg', 'R', 0),
  ('06 Mechanical Stop', 'Mech', 'D', 1),
  ('07 Material Wait', 'Mat', 'D', 0),
  ('08 Cleaning', 'Clean', 'D', 0),
  ('09 QA Hold', 'QA', 'D', 0),
  ('10 Film Change', 'Film', 'D', 0),
  ('11 Roaster Wait', 'Roast', 'D', 0),
  ('12 Meeting', 'Meet', 'D', 0),
  ('13 Training', 'Train', 'D', 0),
  ('14 Lunch', 'Lunch', 'D', 0),
  ('15 Break', 'Break', 'D', 0),
  ('16 Maintenance', 'Maint', 'D', 1),
  ('17 Midnight Logout', 'Midnight', 'M', 0),
  ('18 End of Shift', 'End', 'E', 0);

-- The demo plant's site salt is fixed so that its users' hashes can be written here;
-- a real plant's is random, made by its first station. The passwords: Supervisor
-- PLANT, Jane Doe 1234, Omar Neil 4321, QC Lab QC (letters in any case).
INSERT INTO `vorn_site` (`name`, `value`) VALUES
  ('password_salt', 'dm9ybi1kZW1vLXBsYW50IQ');

INSERT INTO `password` (`username`, `password_hash`, `superuser`, `initials`) VALUES
  ('Supervisor', '$argon2id$v=19$m=65536,t=2,p=1$dm9ybi1kZW1vLXBsYW50IQ$gbxJbm33fvWYqpfAKIGUrts1u16NySdL+iR3KSPVzfA', 1, 'SV'),
  ('Jane Doe', '$argon2id$v=19$m=65536,t=2,p=1$dm9ybi1kZW1vLXBsYW50IQ$VCYYp7Q/bHtbzL5FkJv+6pn1qLDhB10sQcb7womH4yI', 0, 'JD'),
  ('Omar Neil', '$argon2id$v=19$m=65536,t=2,p=1$dm9ybi1kZW1vLXBsYW50IQ$cKl/uaGQemIdKnABVIxmne858UDyo6+8SpwzuX77hLU', 0, 'ON'),
  ('QC Lab', '$argon2id$v=19$m=65536,t=2,p=1$dm9ybi1kZW1vLXBsYW50IQ$Lbm2s983qe//AWAwZ+pLdmvLn9GHhGFV3xDk5Jo/Lqo', 0, 'QC');

INSERT INTO `zlabel` (`PROD_CODE`, `PROD_DESC`, `TEXT_1`, `LINE_1`, `SIZE_1`, `TEXT_2`, `LINE_2`, `SIZE_2`, `TEXT_3`, `LINE_3`, `SIZE_3`, `TEXT_4`, `LINE_4`, `SIZE_4`, `TEXT_5`, `LINE_5`, `SIZE_5`, `TEXT_6`, `LINE_6`, `SIZE_6`) VALUES
  (512, 'House Blend Ground', 'HOUSE BLEND', 296, 8, 'CAF/E MOULU - GROUND COFFEE', 228, 5, 'M/ELANGE MAISON', 170, 4, '100% ARABICA', 114, 4, 'TORR/EFI/E PAR - ROASTED BY VORN COFFEE', 66, 3, 'GARDER AU SEC - KEEP DRY', 20, 3),
  (620, 'Decaf Ground', 'DECAF GROUND', 296, 8, 'Caf/e d/ecaf/ein/e moulu', 228, 5, 'SWISS WATER PROCESS', 170, 4, '99.9% CAFFEINE FREE', 114, 4, 'SANS CAF/EINE 99,9 %', 66, 3, 'TORR/EFI/E PAR VORN COFFEE', 20, 3),
  (4711, 'Dark Roast Whole Bean', 'DARK ROAST', 296, 8, 'WHOLE BEAN - EN GRAINS', 228, 5, 'Caf/e torr/efaction fonc/ee', 170, 4, '100% ARABICA', 114, 4, 'ROASTED AND PACKED BY VORN COFFEE', 66, 3, 'TORR/EFI/E ET EMBALL/E PAR VORN COFFEE', 20, 3),
  (907, 'Colombia Supremo', 'COLOMBIA SUPREMO', 296, 8, 'Caf/e de Colombie', 228, 5, 'HUILA - ALTITUDE 1700 M', 170, 4, '100% ARABICA', 114, 4, 'For^et tropicale - Rainforest grown', 66, 3, 'KEEP DRY - GARDER AU SEC', 20, 3),
  (1000, 'Espresso Bar 1 kg', 'ESPRESSO BAR', 296, 8, 'Caf/e espresso en grains', 228, 5, '1 KG - 2.2 LB', 170, 4, 'M/ELANGE CR\\EME', 114, 4, 'FOR PROFESSIONAL MACHINES', 66, 3, 'TORR/EFI/E PAR VORN COFFEE', 20, 3);

INSERT INTO `satolabel` (`PROD_CODE`, `PROD_DESC`, `TEXT_1`, `X_1`, `Y_1`, `SIZE_1`, `TEXT_2`, `X_2`, `Y_2`, `SIZE_2`, `TEXT_3`, `X_3`, `Y_3`, `SIZE_3`, `TEXT_4`, `X_4`, `Y_4`, `SIZE_4`, `TEXT_5`, `X_5`, `Y_5`, `SIZE_5`, `TEXT_6`, `X_6`, `Y_6`, `SIZE_6`) VALUES
  (512, 'House Blend Ground', 'HOUSE BLEND', 60, 30, 20, 'Caf/e moulu m/elange maison', 60, 150, 14, 'GROUND COFFEE - 100% ARABICA', 60, 240, 12, 'NET 340 g - 12 BAGS', 60, 320, 12, 'ROASTED BY VORN COFFEE', 60, 400, 10, 'Torr/efi/e par Vorn Coffee', 60, 470, 10),
  (620, 'Decaf Ground', 'DECAF GROUND', 60, 30, 20, 'Caf/e d/ecaf/ein/e moulu', 60, 150, 14, 'SWISS WATER PROCESS', 60, 240, 12, 'NET 283 g - 12 BAGS', 60, 320, 12, 'ROASTED BY VORN COFFEE', 60, 400, 10, 'Torr/efi/e par Vorn Coffee', 60, 470, 10),
  (4711, 'Dark Roast Whole Bean', 'DARK ROAST', 60, 30, 20, 'Caf/e en grains', 60, 150, 14, 'Torr/efaction fonc/ee', 60, 240, 12, 'NET 454 g - 12 BAGS', 60, 320, 12, 'ROASTED BY VORN COFFEE', 60, 400, 10, 'Torr/efi/e par Vorn Coffee', 60, 470, 10),
  (907, 'Colombia Supremo', 'COLOMBIA SUPREMO', 60, 30, 20, 'Caf/e de Colombie', 60, 150, 14, 'HUILA - 1700 M', 60, 240, 12, 'NET 907 g - 12 BAGS', 60, 320, 12, 'ROASTED BY VORN COFFEE', 60, 400, 10, 'For^et tropicale', 60, 470, 10),
  (1000, 'Espresso Bar 1 kg', 'ESPRESSO BAR 1 KG', 60, 30, 20, 'Caf/e espresso en grains', 60, 150, 14, 'M/ELANGE CR\\EME', 60, 240, 12, 'NET 1 kg - 12 BAGS', 60, 320, 12, 'FOR PROFESSIONAL MACHINES', 60, 400, 10, 'Torr/efi/e par Vorn Coffee', 60, 470, 10);

INSERT INTO `matsup` (`prod_code`, `supp_lier`, `sup_no`, `top_lbl1`, `top_box1`, `top_lbl2`, `top_box2`, `mid_lbl1`, `mid_box1`, `mid_lbl2`, `mid_box2`, `low_lbl1`, `low_box1`) VALUES
  (512, 'Flexpack North', 1, 'Roll', 1, 'Box', 2, 'Lot', 3, 'Core', 4, 'Pallet', 5),
  (512, 'Alpine Films', 2, 'Roll', 1, 'Box', 2, 'Lot', 3, '', 0, '', 0),
  (4711, 'Flexpack North', 1, 'Roll', 1, 'Box', 2, 'Lot', 3, '', 0, '', 0);

INSERT INTO `upc` (`prod_code`, `upc_code`) VALUES
  (512, '062000105124'),
  (620, '062000106206'),
  (4711, '062000147117'),
  (907, '062000109078'),
  (1000, '062000110004');

-- The procedures' pages are on the demo plant's web server (scripts/demo starts it
-- on port 18080, serving plant/demo-pages).
INSERT INTO `procedures` (`procid`, `shrtname`, `description`, `urlpath`) VALUES
  (1, 'Start-up', 'Machine start-up', 'http://127.0.0.1:18080/procs/startup.html'),
  (2, 'Film', 'Film splice', 'http://127.0.0.1:18080/procs/film.html'),
  (3, 'Sanitation', 'Line sanitation', 'http://127.0.0.1:18080/procs/sanitation.html'),
  (4, 'Change-over', 'Product change-over', 'http://127.0.0.1:18080/procs/changeover.html');

INSERT INTO `cntrl` (`name`, `idlastnmb`) VALUES
  ('procid', 4);

-- Each product's rate in bags a minute on the demo's machines (0: it does not run
-- there), and its bags a case.
INSERT INTO `effic` (`prod_code`, `M1`, `M2`, `M3`, `M4`, `M5`, `M6`, `M7`, `M8`, `M9`, `M10`, `M11`, `M12`, `M13`, `M14`, `M15`, `M16`, `M17`, `M18`, `M19`, `M20`, `M21`, `M22`, `pack_count`) VALUES
  (512, 0, 0, 0, 0, 60, 0, 0, 0, 0, 55, 0, 0, 58, 0, 0, 0, 0, 0, 0, 0, 40, 0, 12),
  (620, 0, 0, 0, 0, 62, 0, 0, 0, 0, 56, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0, 42, 0, 12),
  (4711, 0, 0, 0, 0, 45, 0, 0, 0, 0, 50, 0, 0, 46, 0, 0, 0, 0, 0, 0, 0, 38, 0, 12),
  (907, 0, 0, 0, 0, 28, 0, 0, 0, 0, 30, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 32, 0, 12),
  (1000, 0, 0, 0, 0, 25, 0, 0, 0, 0, 28, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 30, 0, 12);

INSERT INTO `notifmsg` (`machine`, `MSGTEXT`, `notif_flag`) VALUES
  (5, 'Sanitation audit on line 5 at 14:00.', 1),
  (10, '', 0);


-- The flavour station's products (machine 15 batches them, F11): whole bean and
-- ground of blend 35012, whose roast (35xxx) is in whole-bean bin 30, and one of
-- blend 36011 from bin 31, each with its flavour code in the plant's `flavour` table.
INSERT INTO `mspec` (`prod_code`, `prod_desc`, `mach_no`, `bld_no`, `bld_name`, `gri_nd`, `flv_code`) VALUES
  (3512, 'Hazelnut Cream Whole Bean', 15, 35012, 'Breakfast Blend WB', 1, 1234),
  (3513, 'Hazelnut Cream Whole Bean 2 lb', 15, 35012, 'Breakfast Blend WB', 1, 1234),
  (3520, 'Hazelnut Cream Ground', 16, 35012, 'Breakfast Blend WB', 5, 1234),
  (3611, 'Hazelnut Colombia Whole Bean', 15, 36011, 'Colombia WB', 0, 11);
