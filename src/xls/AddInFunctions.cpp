#include "xls/AddInFunctions.h"

#include <QSet>

bool IsAddInFunction(const QString& name)
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const char* n :
             {"ACCRINT",    "ACCRINTM",    "AMORDEGRC",   "AMORLINC",    "BESSELI",     "BESSELJ",     "BESSELK",
              "BESSELY",    "BIN2DEC",     "BIN2HEX",     "BIN2OCT",     "COMPLEX",     "CONVERT",     "COUPDAYBS",
              "COUPDAYS",   "COUPDAYSNC",  "COUPNCD",     "COUPNUM",     "COUPPCD",     "CUMIPMT",     "CUMPRINC",
              "DEC2BIN",    "DEC2HEX",     "DEC2OCT",     "DELTA",       "DISC",        "DOLLARDE",    "DOLLARFR",
              "DURATION",   "EDATE",       "EFFECT",      "EOMONTH",     "ERF",         "ERFC",        "FACTDOUBLE",
              "FVSCHEDULE", "GCD",         "GESTEP",      "HEX2BIN",     "HEX2DEC",     "HEX2OCT",     "IMABS",
              "IMAGINARY",  "IMARGUMENT",  "IMCONJUGATE", "IMCOS",       "IMDIV",       "IMEXP",       "IMLN",
              "IMLOG10",    "IMLOG2",      "IMPOWER",     "IMPRODUCT",   "IMREAL",      "IMSIN",       "IMSQRT",
              "IMSUB",      "IMSUM",       "INTRATE",     "ISEVEN",      "ISODD",       "LCM",         "MDURATION",
              "MROUND",     "MULTINOMIAL", "NETWORKDAYS", "NOMINAL",     "OCT2BIN",     "OCT2DEC",     "OCT2HEX",
              "ODDFPRICE",  "ODDFYIELD",   "ODDLPRICE",   "ODDLYIELD",   "PRICE",       "PRICEDISC",   "PRICEMAT",
              "QUOTIENT",   "RANDBETWEEN", "RECEIVED",    "SERIESSUM",   "SQRTPI",      "TBILLEQ",     "TBILLPRICE",
              "TBILLYIELD", "WEEKNUM",     "WORKDAY",     "XIRR",        "XNPV",        "YEARFRAC",    "YIELD",
              "YIELDDISC",  "YIELDMAT"})
            out.insert(QString::fromLatin1(n));
        return out;
    }();
    return names.contains(name);
}
