import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;

/**
 * Build tool: writes the library's JAR, made of the classes of an input JAR (com.example.jni.sig)
 * and the class com.example.jni.private.key, which declares
 *
 * <pre>public static native int check(String priHex, String base58Addr);</pre>
 *
 * bound by the JNI naming rule to the native Java_com_example_jni_private_key_check.
 *
 * <p>"private" is a keyword of the Java language, so no Java source can declare that package; the
 * JVM has no such restriction (a binary class name only must not contain '.', ';', '[' or a
 * misplaced '/'), so the class is written here directly in the class-file format (The Java
 * Virtual Machine, chapter 4). It has no constructor and no code: one public static native method.
 * Java code reaches it by reflection, e.g. Class.forName("com.example.jni.private.key").
 *
 * <p>Usage: java PrivateKeyJar in.jar out.jar
 */
public final class PrivateKeyJar {
    static final String CLASS_NAME = "com/example/jni/private/key";

    private PrivateKeyJar() {}

    static byte[] keyClass() throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(bytes);
        out.writeInt(0xCAFEBABE);
        out.writeShort(0); // minor version
        out.writeShort(52); // major version: Java 8 class files, loadable by every current JVM
        // Constant pool (count is the number of entries plus one). writeUTF writes exactly a
        // CONSTANT_Utf8 body: a two-byte length and the modified UTF-8 bytes.
        out.writeShort(7);
        out.writeByte(1); // #1 Utf8
        out.writeUTF(CLASS_NAME);
        out.writeByte(7); // #2 Class -> #1
        out.writeShort(1);
        out.writeByte(1); // #3 Utf8
        out.writeUTF("java/lang/Object");
        out.writeByte(7); // #4 Class -> #3
        out.writeShort(3);
        out.writeByte(1); // #5 Utf8
        out.writeUTF("check");
        out.writeByte(1); // #6 Utf8
        out.writeUTF("(Ljava/lang/String;Ljava/lang/String;)I");
        out.writeShort(0x0001 | 0x0010 | 0x0020); // ACC_PUBLIC | ACC_FINAL | ACC_SUPER
        out.writeShort(2); // this_class
        out.writeShort(4); // super_class
        out.writeShort(0); // interfaces
        out.writeShort(0); // fields
        out.writeShort(1); // methods
        out.writeShort(0x0001 | 0x0008 | 0x0100); // ACC_PUBLIC | ACC_STATIC | ACC_NATIVE
        out.writeShort(5); // name: check
        out.writeShort(6); // descriptor
        out.writeShort(0); // method attributes: a native method has no Code attribute
        out.writeShort(0); // class attributes
        out.flush();
        return bytes.toByteArray();
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 2) {
            System.err.println("usage: PrivateKeyJar in.jar out.jar");
            System.exit(2);
        }
        try (JarFile in = new JarFile(args[0])) {
            Manifest manifest = in.getManifest();
            if (manifest == null) {
                manifest = new Manifest();
                manifest.getMainAttributes().putValue("Manifest-Version", "1.0");
            }
            try (JarOutputStream out = new JarOutputStream(new FileOutputStream(args[1]), manifest)) {
                Enumeration<JarEntry> entries = in.entries();
                while (entries.hasMoreElements()) {
                    JarEntry entry = entries.nextElement();
                    String name = entry.getName();
                    if (name.equalsIgnoreCase(JarFile.MANIFEST_NAME) || name.startsWith(CLASS_NAME)) {
                        continue;
                    }
                    out.putNextEntry(new JarEntry(name));
                    try (InputStream data = in.getInputStream(entry)) {
                        data.transferTo(out);
                    }
                    out.closeEntry();
                }
                for (String dir : new String[] {"com/", "com/example/", "com/example/jni/",
                                                "com/example/jni/private/"}) {
                    if (in.getEntry(dir) == null) {
                        out.putNextEntry(new JarEntry(dir));
                        out.closeEntry();
                    }
                }
                out.putNextEntry(new JarEntry(CLASS_NAME + ".class"));
                out.write(keyClass());
                out.closeEntry();
            }
        }
    }
}
