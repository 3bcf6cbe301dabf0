// Reads each .xls file named on the command line with Apache POI's HSSF as
// strictly as it reads: every record constructed, then every sheet, row and
// cell read (values, formulas as text, notes), every sheet's drawing, every
// picture and every defined name. Prints "ok<TAB>file" or
// "refused<TAB>file<TAB>why" for each. Run with Java's single-file launcher:
//   java -cp /usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:\
//        /usr/share/java/commons-math3.jar bench/readers/PoiCheck.java FILES...
import java.io.File;
import java.io.FileInputStream;
import java.io.InputStream;
import org.apache.poi.hssf.record.RecordFactory;
import org.apache.poi.hssf.record.RecordInputStream;
import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFComment;
import org.apache.poi.hssf.usermodel.HSSFPatriarch;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.poifs.filesystem.POIFSFileSystem;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.Name;

public class PoiCheck {
    static void readAll(File file) throws Exception {
        try (POIFSFileSystem fs = new POIFSFileSystem(file, true)) {
            // Every record of the stream constructed on its own first: a
            // record POI cannot construct fails here with its type.
            try (InputStream in = fs.createDocumentInputStream(HSSFWorkbook.getWorkbookDirEntryName(fs.getRoot()))) {
                RecordFactory.createRecords(in);
            }
            try (HSSFWorkbook wb = new HSSFWorkbook(fs.getRoot(), true)) {
                for (int s = 0; s < wb.getNumberOfSheets(); s++) {
                    HSSFSheet sheet = wb.getSheetAt(s);
                    for (int r = sheet.getFirstRowNum(); r <= sheet.getLastRowNum(); r++) {
                        HSSFRow row = sheet.getRow(r);
                        if (row == null)
                            continue;
                        for (int c = Math.max(0, row.getFirstCellNum()); c < row.getLastCellNum(); c++) {
                            HSSFCell cell = row.getCell(c);
                            if (cell == null)
                                continue;
                            CellType type = cell.getCellType();
                            if (type == CellType.FORMULA) {
                                cell.getCellFormula();
                                type = cell.getCachedFormulaResultType();
                            }
                            switch (type) {
                            case NUMERIC: cell.getNumericCellValue(); break;
                            case STRING: cell.getRichStringCellValue().getString(); break;
                            case BOOLEAN: cell.getBooleanCellValue(); break;
                            case ERROR: cell.getErrorCellValue(); break;
                            default: break;
                            }
                            HSSFComment note = cell.getCellComment();
                            if (note != null && note.getString() != null)
                                note.getString().getString();
                        }
                    }
                    HSSFPatriarch drawing = sheet.getDrawingPatriarch();
                    if (drawing != null)
                        drawing.getChildren().size();
                }
                wb.getAllPictures().size();
                for (Name name : wb.getAllNames())
                    if (!name.isFunctionName())
                        name.getRefersToFormula();
            }
        }
    }

    public static void main(String[] args) {
        for (String path : args) {
            try {
                readAll(new File(path));
                System.out.println("ok\t" + path);
            } catch (Throwable e) {
                String why = e.toString().replace('\n', ' ').replace('\t', ' ');
                System.out.println("refused\t" + path + "\t" + (why.length() > 300 ? why.substring(0, 300) : why));
            }
        }
    }
}
