package p;
public class FC extends FS implements FI { }
