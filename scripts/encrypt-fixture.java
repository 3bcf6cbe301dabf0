// Encrypts a workbook as Excel 2007 does (ECMA-376 standard encryption:
// AES-128, SHA-1), with Apache POI as Debian packs it, for the fixture
// tests/fixtures/encrypted.xlsx (from plain-values.xlsx, password
// "Geheim 7!"). Debian's POI writes no agile encryption (its XML schemas
// do not match Debian's xmlbeans).
//
//   CP=$(ls /usr/share/java/{poi,poi-ooxml,poi-ooxml-schemas,xmlbeans,commons-collections4,commons-codec,commons-math3,commons-compress,curvesapi}.jar | tr '\n' :)
//   java -cp "$CP" scripts/encrypt-fixture.java PLAIN.xlsx ENCRYPTED.xlsx PASSWORD
import org.apache.poi.poifs.crypt.EncryptionInfo;
import org.apache.poi.poifs.crypt.EncryptionMode;
import org.apache.poi.poifs.crypt.Encryptor;
import org.apache.poi.poifs.filesystem.POIFSFileSystem;

import java.io.FileOutputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Paths;

public class EncryptFixture {
    public static void main(String[] args) throws Exception {
        POIFSFileSystem fs = new POIFSFileSystem();
        Encryptor encryptor = new EncryptionInfo(EncryptionMode.standard).getEncryptor();
        encryptor.confirmPassword(args[2]);
        try (OutputStream out = encryptor.getDataStream(fs)) {
            Files.copy(Paths.get(args[0]), out);
        }
        try (FileOutputStream file = new FileOutputStream(args[1])) {
            fs.writeFilesystem(file);
        }
    }
}
