package p;
public class FS { public static String f = "p/FS.f"; }
