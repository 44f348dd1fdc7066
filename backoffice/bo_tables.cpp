/*
 * Builds the fixed catalogue of reference tables that work places download, each a name with its
 * column list, id first, and answers lookups into it. make_tables assembles the list from
 * comma-separated column texts, and bo_download_tables keeps it in a function-local static, so
 * every caller shares one list built on first use. bo_find_table searches that list by exact name,
 * and bo_column_sql quotes a column for the simulator's SQL. The columns of
 * t_employee_front_rights come from bo_right_tags, so the tag list and that table cannot drift
 * apart.
 */
#include "bo_tables.h"

namespace {

// Empty pieces are dropped, so a leading or doubled comma adds no blank column: ",one,two" gives
// ["one","two"]. Pieces are not trimmed, so a space in the text would become part of a column
// name.
QStringList cols(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QList<bo_table> make_tables() {
    // The leading comma is harmless because cols skips empty pieces; the seven day columns follow
    // the date and time columns of s_time_price and t_discount_time.
    const QString days = QStringLiteral(",one,two,three,four,five,six,seven");
    QList<bo_table> t;
    // Entries are appended in the order bo_download_tables hands out, so moving one changes that
    // order. Adjacent string literals are joined by the compiler: "...buy_price_" followed by "id"
    // forms the single column buy_price_id, so a literal must only be split where a column name
    // continues unbroken.
    t.append(
        {"s_automated_point",
         cols(
             "id,name,menuid,cashclientid,servicepercent,useservicepercent,printsubord,printsubordinfastfood,"
             "printorder,printorderpay,zreportonclose,useFR,askCount,uselocation,usechoosetable,"
             "askguestcount,"
             "waitercantakepayment,delete_orders,useTableDesign,SearchInMenu,warehouseid,with_gifts,"
             "giftpaytype,"
             "warn_about_remains,blockZeroSale,useChangePrice,alwaysUseNote,old_price_id,sell_price_id,"
             "jTimeStart,jTimeEnd,not_allow_negative_remains_sale,defaultFolderDuringAddClient,"
             "switchOffCompAfterClose,rememberAboutDiscount,cash_can_change_order,choose_price_type_front,"
             "allowdividepaytype,cashid,slipid,slipclientid,cumulativeTypePay,nameForPrint,infostring,"
             "organisation,pwdexit,pwdreturn,pwdReportItogoviyReport,pwdReportAktReal,pwdReportRemains,"
             "idpointurv,pwdDiscount,pwdservicepercent,pwdclient,pwdDeleteFromOrder,pwdrefuse,pwdChangePrice,"
             "pwdorderunlock,pwdDivide,pwdStopList,doNotUseMenuDesign,useCumulativeSystem,useURV,buy_price_"
             "id")});
    t.append({"s_clients", cols("id,parentid,isgroup,name,phone,address,info,shtrih,birthday,mark_deleted")});
    t.append(
        {"s_employee",
         cols("id,name,password,isuser,mark_deleted,e_servicepercent,e_itempercent,e_itemservicepercent")});
    t.append({"t_employee_interface", cols("id,employeeid,rollid")});
    t.append({"t_employee_workplace", cols("id,employeeid,wpid")});
    t.append({"s_interfaces", cols("id,name,value")});
    // The work place reads the item name as the fourth value of a row.
    t.append({"s_items",
              cols("id,parentid,isgroup,name,price,articul,mainShtrih,idout,plu,weight,isservice,complex,"
                   "description,i_printer,i_useInMenu,mark_deleted,idlink")});
    t.append({"s_objects", cols("id,name,locationid,servicepercent,pos_port")});
    t.append({"s_location", cols("id,name,pointid")});
    t.append({"s_printers", cols("id,name,sysname")});
    t.append({"s_subdivision", cols("id,name,printerid")});
    t.append({"s_types_of_payment", cols("id,name")});
    t.append({"s_menu", cols("id,name")});
    t.append({"t_menu_items", cols("id,menuid,parentid,isgroup,itemid,name,price,printer,mark_deleted")});
    t.append({"s_note", cols("id,name,itemid")});
    t.append(
        {"s_discount",
         cols(
             "id,name,percentvalue,servicepercent,usediscountsincafe,usediscountsinfastfood,useserviceincafe,"
             "useserviceinfastfood,usePositionDiscount,usecertificates,useCumulativeDiscount,useSumDiscount,"
             "usegiftsincafe,usegiftsinfastfood,usebalanceincafe,usebalanceinfastfood,"
             "useCumulativeSystemInCafe,"
             "useCumulativeSystemInFastFood,certificateid,sumForCumulativeDiscount,sumvalue")});
    t.append({"t_discount_clients", cols("id,discountid,clientid")});
    t.append({"t_discount_ap", cols("id,discountid,apid")});
    t.append({"t_discount_items", cols("id,discountid,itemid,discountpercent,servicepercent")});
    t.append({"s_combo_groups", cols("id,itemid,name,price,mincount,maxcount,defaultitem")});
    t.append({"s_combo_items", cols("id,idcombogroup,itemid,price,printer")});
    // The column "sum" here and "interval" in t_tarifs are the reserved words that make
    // bo_column_sql's quoting necessary.
    t.append({"s_certificates", cols("id,itemid,sum")});
    t.append({"r_prices_types", cols("id,itemid,pricetypeid,price,dt")});
    t.append({"s_prices_types", cols("id,name")});
    t.append({"s_prices_types_link", cols("id,pricetypeid,clientid")});
    // cols takes a const char*, so the QString goes back through a temporary QByteArray; that
    // temporary lives until the end of the full expression, which keeps the pointer valid for the
    // call.
    t.append(
        {"s_time_price", cols("id,datebegin,dateend,timestart,timeend") + cols(days.toLatin1().constData())});
    t.append({"t_time_price_ap", cols("id,timepriceid,idautomatedpoint")});
    t.append({"t_time_price_items", cols("id,timepriceid,itemid,price")});
    t.append({"s_shtrih", cols("id,itemid,shtrih,measureid,price,mark_deleted")});
    t.append({"s_type_inout", cols("id,name")});
    t.append({"d_balance", cols("id,clientid,employeeid,orderid,points,deposit,dt")});
    t.append({"s_items_plu", cols("id,item_id")});
    t.append({"s_warehouse", cols("id,name")});
    t.append({"s_giftlevels", cols("id,name,pointscount,leveltype,leveldiscountid,itemid,itemcount")});
    t.append({"s_gifts", cols("id,levelid,itemid,quantity")});
    t.append({"s_pointurv", cols("id,id_location")});
    t.append({"s_tarifs", cols("id,itemid,dtstart,interval_default,price_default")});
    t.append({"t_tarifs",
              cols("id,tarifid,interval,price,sun,mon,tue,wed,thu,fri,sat,timeStart_tar,timeEnd_tar")});
    t.append({"t_object_tarif", cols("id,tarifid,idobject")});
    t.append({"s_units_of_measurement", cols("id,name")});
    t.append({"s_request_status", cols("id,name")});
    t.append({"t_employee_item_service", cols("id,empid,itemid,percent")});
    // The columns are id, empid, then each tag of bo_right_tags in the same order.
    t.append({"t_employee_front_rights",
              QStringList{QStringLiteral("id"), QStringLiteral("empid")} + bo_right_tags()});
    t.append({"r_client_sum", cols("id,clientid,idap,summa")});
    t.append({"s_pictures", cols("id,name")});
    t.append({"t_discount_time",
              cols("id,discountid,datebegin,dateend,timestart,timeend") + cols(days.toLatin1().constData())});
    t.append({"chat", cols("id,from_ap,to_ap,from_employee,to_employee,msg,dt")});
    t.append({"s_email_report", cols("id,name")});
    return t;
}

}  // namespace

// Built once on first call. As in make_tables, split literals join across lines: "can_add_" and
// "client," form the tag can_add_client.
const QStringList& bo_right_tags() {
    static const QStringList tags = cols(
        "view_akt,view_refuse_report,view_remainder_report,view_return_report,view_salon_report,can_add_"
        "client,"
        "can_discount,can_service,can_change_note,can_view_client,can_delete_row,can_refuse_row,can_change_"
        "employee,"
        "can_div_order,can_move_items,can_object_design,can_print_label,can_return,can_stop_list,can_unblock_"
        "order,"
        "can_add_money,view_report_cash,can_take_money,view_total_report,view_x_report");
    return tags;
}

const QList<bo_table>& bo_download_tables() {
    // The local static is initialised once, and that initialisation is thread-safe; references to
    // the list and pointers returned by bo_find_table stay valid until the program exits.
    static const QList<bo_table> tables = make_tables();
    return tables;
}

// Linear, case-sensitive search: "s_items" is found, "S_ITEMS" gives nullptr.
const bo_table* bo_find_table(const QString& name) {
    for (const bo_table& t : bo_download_tables())
        if (t.name == name) return &t;
    return nullptr;
}

// Wraps the name in double quotes, so sum becomes "sum". The name itself is not escaped, so
// callers pass only names from this catalogue.
QString bo_column_sql(const QString& column) {
    return QLatin1Char('"') + column + QLatin1Char('"');
}
