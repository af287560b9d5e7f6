package p;
public class SA { public String m() { return "p/SA.m"; } }
