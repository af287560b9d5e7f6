package p;
public class A1 { String m() { return "p/A1.m"; } public static String call(A1 a) { return a.m(); } }
