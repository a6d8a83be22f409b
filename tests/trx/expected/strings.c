/*
 ***************************************************************************
 *                                                                         *
 *    This file was prepared by KORVEX code restoration utility Ver 0.1    *
 *    Data section: the variables of the listing as C declarations;        *
 *    the translator appends the procedures as C functions.                *
 *                                                                         *
 ***************************************************************************
 */

#include       "KORVEX.H"

char var1_10b [ 7 ] = "Hello$";
char var1_112 [ 70 ] = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG; 01234"
		      "56789ABCDE";
char var1_158 [ 10 ] = "ERROR!$OK";
char var1_162 [ 9 ] = "ERRO!$OK";
char var1_16b [ 33 ] = "AB-AB-AB-AB-AB-AB-AB-AB-AB-AB-";
Byte var1_18c [ 5 ] = {
	 1,  2,  3,  4,  5
	};
char var1_191 [ 4 ] = "END$";


/*======== Code section prepared by KORVEX code restoration utility =======*/



/****************************************************************************/
		far main()
/****************************************************************************/
{

	
	ah = 9;  /*RGP : RM_Table_init*/
	dx = 0x10B;  /*RGP : RM_Table_init*/
	/* not translated yet: I_INT */;
	
	ax = *(Word *)var1_18c;  /*RGP : RM_Table_init*/
	
}